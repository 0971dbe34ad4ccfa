// fr_line_fault_recordings: both ends' recordings of faults on a 100 km line between two sources,
// solved by sequence networks, for the browser test of fault location. Prints each case's
// network as one JSON line, so that the test works out the expected distances itself.
#include <complex>
#include <iostream>
#include <string>
#include <vector>

#include "tests/support/comtrade_case_writer.h"

namespace {

using Complex = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = 4000.0, kFault = 0.1, kClearing = 0.2;
constexpr int kSamples = 1200;
const char kProgram[] = "fr_line_fault_recordings";

const char kUsage[] =
    "Usage: fr_line_fault_recordings END_S_FOLDER END_R_FOLDER\n"
    "Writes LINE_20260402_10mm00_<kind>_<ohms>R (.cfg and FLOAT32 .dat, 4 kHz, 0.3 s) of each case into both\n"
    "folders: circuit \"Line 1\", UA..UC in V, IA..IC in A into the line, primary; the fault at\n"
    "0.1 s, cleared at 0.2 s. End R's clock runs 23 ms ahead of S's. Prints one JSON line a case.\n";

// A case: the line, the sources behind each end, the load angle (S leads R), the fault.
struct CLineCase {
  const char* szKind;
  double dM, dRf, dLoadDegrees;
  int nMinute;  // start time 10:<minute>:00 of end S, so that each case's ends pair alone
};

const double kLength = 100, kZ1[2] = {0.03, 0.3}, kZ0[2] = {0.1, 1.0};
const double kZs1[2] = {1, 10}, kZs0[2] = {2, 20}, kZr1[2] = {2, 15}, kZr0[2] = {3, 30};
const double kVolts = 132e3 / 1.7320508075688772;

const CLineCase kCases[] = {
    {"A-G", 0.4, 10, 15, 1},   {"A-G", 0.4, 0, 0, 2},     {"B-C", 0.4, 10, 15, 3},
    {"B-C-G", 0.4, 10, 15, 4}, {"A-B-C", 0.4, 10, 15, 5},
};

struct CPhasors {
  Complex v[3], i[3];
};

const Complex kA = std::polar(1.0, 2 * kPi / 3);

// Phases A, B, C of sequence values zero, positive, negative (phase A reference).
void ToPhases(const Complex seq[3], Complex out[3]) {
  out[0] = seq[0] + seq[1] + seq[2];
  out[1] = seq[0] + kA * kA * seq[1] + kA * seq[2];
  out[2] = seq[0] + kA * seq[1] + kA * kA * seq[2];
}

Complex Parallel(Complex z, Complex w) { return z * w / (z + w); }

// Sequence currents into the fault for the Thevenin voltage vf behind z1, z2 = z1, z0.
void FaultCurrents(const std::string& strKind, Complex vf, Complex z1, Complex z0, double dRf, Complex out[3]) {
  out[0] = out[1] = out[2] = 0.0;
  if (strKind == "A-G") {
    out[0] = out[1] = out[2] = vf / (2.0 * z1 + z0 + 3.0 * dRf);
  } else if (strKind == "B-C") {
    out[1] = vf / (2.0 * z1 + dRf);
    out[2] = -out[1];
  } else if (strKind == "B-C-G") {
    const Complex z0f = z0 + 3.0 * dRf;
    out[1] = vf / (z1 + Parallel(z1, z0f));
    out[2] = -out[1] * z0f / (z1 + z0f);
    out[0] = -out[1] * z1 / (z1 + z0f);
  } else {
    out[1] = vf / (z1 + dRf);
  }
}

// The phasors (RMS) at S and R, before and during the fault; currents flow into the line.
void Solve(const CLineCase& c, CPhasors& preS, CPhasors& faultS, CPhasors& preR, CPhasors& faultR) {
  const Complex zl1(kZ1[0] * kLength, kZ1[1] * kLength), zl0(kZ0[0] * kLength, kZ0[1] * kLength);
  const Complex zs[3] = {{kZs0[0], kZs0[1]}, {kZs1[0], kZs1[1]}, {kZs1[0], kZs1[1]}};
  const Complex zr[3] = {{kZr0[0], kZr0[1]}, {kZr1[0], kZr1[1]}, {kZr1[0], kZr1[1]}};
  const Complex zl[3] = {zl0, zl1, zl1};
  const Complex es = std::polar(kVolts, c.dLoadDegrees * kPi / 180), er = kVolts;
  const Complex load = (es - er) / (zs[1] + zl1 + zr[1]);
  const Complex vf = es - (zs[1] + c.dM * zl1) * load;
  Complex toS[3], toR[3];
  for (int k = 0; k < 3; ++k) {
    toS[k] = zs[k] + c.dM * zl[k];
    toR[k] = zr[k] + (1 - c.dM) * zl[k];
  }
  Complex iF[3];
  FaultCurrents(c.szKind, vf, Parallel(toS[1], toR[1]), Parallel(toS[0], toR[0]), c.dRf, iF);
  Complex iS[3], iR[3], vS[3], vR[3];
  for (int k = 0; k < 3; ++k) {
    iS[k] = iF[k] * toR[k] / (toS[k] + toR[k]);
    iR[k] = iF[k] * toS[k] / (toS[k] + toR[k]);
  }
  iS[1] += load;
  iR[1] -= load;
  for (int k = 0; k < 3; ++k) {
    vS[k] = (k == 1 ? es : 0.0) - zs[k] * iS[k];
    vR[k] = (k == 1 ? er : 0.0) - zr[k] * iR[k];
  }
  ToPhases(vS, faultS.v);
  ToPhases(iS, faultS.i);
  ToPhases(vR, faultR.v);
  ToPhases(iR, faultR.i);
  const Complex preVS[3] = {0.0, es - zs[1] * load, 0.0}, preIS[3] = {0.0, load, 0.0};
  const Complex preVR[3] = {0.0, er + zr[1] * load, 0.0}, preIR[3] = {0.0, -load, 0.0};
  ToPhases(preVS, preS.v);
  ToPhases(preIS, preS.i);
  ToPhases(preVR, preR.v);
  ToPhases(preIR, preR.i);
}

double Instant(Complex phasor, double t) {
  return std::sqrt(2.0) * std::real(phasor * std::polar(1.0, 2 * kPi * kLineFrequency * t));
}

// One end's recording: its clock starts at the given time; the fault at kFault of that clock.
CComtradeRecording EndRecording(const std::string& strStation, const std::string& strDevice, const CPhasors& pre,
                                const CPhasors& fault, CComtradeTime start) {
  // The trigger at the fault, 0.1 s after the start.
  CComtradeRecording recording = FloatRecording(strStation, strDevice, {{kRate, kSamples}}, start, kFault);
  const char* kPhases = "ABC";
  for (int bCurrent = 0; bCurrent < 2; ++bCurrent) {
    for (int k = 0; k < 3; ++k) {
      std::vector<double> values(kSamples);
      for (int n = 0; n < kSamples; ++n) {
        const double t = n / kRate;
        const bool bBefore = t < kFault - 1e-12, bDuring = !bBefore && t < kClearing - 1e-12;
        const CPhasors& stage = bBefore || (!bDuring && !bCurrent) ? pre : fault;
        values[n] = bCurrent && !bBefore && !bDuring ? 0.0 : Instant(bCurrent ? stage.i[k] : stage.v[k], t);
      }
      AddAnalog(recording, std::string(bCurrent ? "I" : "U") + kPhases[k], std::string(1, kPhases[k]), "Line 1",
                bCurrent ? "A" : "V", std::move(values));
    }
  }
  return recording;
}

std::string FileKind(const std::string& strKind) {
  std::string strOut;
  for (char ch : strKind) {
    if (ch != '-') strOut += ch;
  }
  return strOut;
}

void PrintPair(const char* szKey, const double pair[2]) {
  std::cout << ",\"" << szKey << "\":[" << pair[0] << "," << pair[1] << "]";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << kUsage;
    return 2;
  }
  std::cout.precision(17);
  bool bWritten = true;
  for (const CLineCase& c : kCases) {
    CPhasors preS, faultS, preR, faultR;
    Solve(c, preS, faultS, preR, faultR);
    // Named as recorders name them, with the start's date and time, so that the page can pair the ends.
    const std::string strName = "LINE_20260402_10" + std::string(c.nMinute < 10 ? "0" : "") +
                                std::to_string(c.nMinute) + "00_" + FileKind(c.szKind) + "_" +
                                std::to_string(static_cast<int>(c.dRf)) + "R";
    const CComtradeTime startS = {2026, 4, 2, 10, c.nMinute, 0, 0, 6};
    const CComtradeTime startR = {2026, 4, 2, 10, c.nMinute, 0, 23000, 6};
    const std::string strBaseS = std::string(argv[1]) + "/" + strName, strBaseR = std::string(argv[2]) + "/" + strName;
    bWritten = WriteFloatRecording(EndRecording("Station S", strName, preS, faultS, startS), strBaseS, kProgram) &&
               WriteFloatRecording(EndRecording("Station R", strName, preR, faultR, startR), strBaseR, kProgram) &&
               bWritten;
    std::cout << "{\"name\":\"" << strName << "\",\"kind\":\"" << c.szKind << "\",\"m\":" << c.dM << ",\"rf\":" << c.dRf
              << ",\"loadDegrees\":" << c.dLoadDegrees << ",\"length\":" << kLength << ",\"volts\":" << kVolts;
    PrintPair("z1", kZ1);
    PrintPair("z0", kZ0);
    PrintPair("zs1", kZs1);
    PrintPair("zs0", kZs0);
    PrintPair("zr1", kZr1);
    PrintPair("zr0", kZr0);
    std::cout << "}\n";
  }
  return bWritten ? 0 : 1;
}
