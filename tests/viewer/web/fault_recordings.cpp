// fr_fault_recordings: writes COMTRADE recordings of power-system faults whose answers are known
// (phases, sequence components, harmonics, breaker and trip times, two ends of one line), for the
// browser test of the viewer's fault analysis and for bench_live.
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "tests/support/comtrade_case_writer.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
const char kProgram[] = "fr_fault_recordings";

const char kUsage[] =
    "Usage: fr_fault_recordings FOLDER\n"
    "       fr_fault_recordings --large BASE_PATH CHANNELS SAMPLES\n"
    "Writes into FOLDER the recordings FLT_AG, FLT_BC, FLT_BCG, FLT_ABC, BRK_60MS, HARM_U, END_A,\n"
    "END_B, BUS_10BAY, REMOTE_INFEED, RECLOSE_3P, POLE_OPEN, VOLT_ONLY, TRIG_FIRST, ISOLATED_N,\n"
    "NAMES_CN, RATE_STEP and TWO_SETS (.cfg and FLOAT32 .dat, 50 Hz). The first eight: load\n"
    "before the fault 400 A at -30 degrees from each phase voltage of 60 kV; the fault from the\n"
    "trigger on, 24 kV on the faulted phases;\n"
    "after clearing no current (the breaker open) and the voltages back. Digital channels: Start\n"
    "5 ms and Trip 20 ms after inception, CB 52a opening at clearing. --large writes one A-G\n"
    "recording of CHANNELS analogue channels (sets UA..IC of circuits Line 1, Line 2, ... and\n"
    "auxiliary channels after them) and SAMPLES samples at 4 kHz, the fault 1 s after the start\n"
    "(CHANNELS 1 to 256, SAMPLES 8000 to 2000000).\n";

// One cosine of a phase: RMS, angle at t = 0 in degrees, harmonic order.
struct CTerm {
  double dRms;
  double dDegrees;
  int nOrder = 1;
};
using CTerms = std::vector<CTerm>;

const CTerms kLoad[3] = {{{400, -30}}, {{400, -150}}, {{400, 90}}};
const double kVoltageAngle[3] = {0, -120, 120};

// When the fault comes and goes (seconds from the first sample), and the sampling.
struct CFaultTimes {
  double dTrigger = 0.1, dFault = 0.1, dClearing = 0.18;
  std::vector<CRateSegment> rates = {{4000, 1600}};
};

// A recording: what each phase holds during the fault (before it its load, after clearing no
// current), and its times.
struct CFaultCase {
  const char* szName;
  CComtradeTime startTime;
  std::string strFaulted;  // phases whose voltage falls to 24 kV
  CTerms faultCurrents[3];
  bool bNeutral = false;  // a measured neutral current IN
  CFaultTimes times = {};
  const char* szStation = "Station A";
};

// A start on 14 March 2026, in microseconds.
CComtradeTime March14(int nHour, int nMinute, int nSecond, int nMicroseconds) {
  return {2026, 3, 14, nHour, nMinute, nSecond, nMicroseconds, 6};
}

// Times other than the defaults: BRK_60MS samples at 5 kHz for 0.2 s, then 1 kHz, its breaker
// opening in the fast part; END_B is the far end of END_A (see there).
const CFaultTimes kFastThenSlow = {0.1, 0.1, 0.16, {{5000, 1000}, {1000, 1300}}};
const CFaultTimes kFarEnd = {0.08, 0.077, 0.157};

// Hand-worked figures for each are in tests/viewer/web/fault_analysis.test.mjs.
const CFaultCase kCases[] = {
    {"FLT_AG", March14(9, 26, 53, 0), "A", {{{8000, -30}}, kLoad[1], kLoad[2]}},
    {"FLT_BC", March14(10, 2, 11, 500000), "BC", {kLoad[0], {{400, -150}, {5000, -120}}, {{400, 90}, {5000, 60}}}},
    {"FLT_BCG", March14(11, 40, 0, 0), "BC", {kLoad[0], {{5400, -150}}, {{5400, 90}}}, true},
    {"FLT_ABC", March14(12, 0, 0, 0), "ABC", {{{7000, -30}}, {{7000, -150}}, {{7000, 90}}}},
    {"BRK_60MS", March14(13, 0, 0, 0), "A", {{{8000, -30}}, kLoad[1], kLoad[2]}, false, kFastThenSlow},
    // One A-G fault at 09:30:00.100 seen from both ends: A triggers at it, B 3 ms later and
    // started 23 ms after A, so its trigger lies 80 ms after its first sample.
    {"END_A", March14(9, 30, 0, 0), "A", {{{8000, -30}}, kLoad[1], kLoad[2]}},
    {"END_B", March14(9, 30, 0, 23000), "A", {{{3000, -30}}, kLoad[1], kLoad[2]}, false, kFarEnd, "Station B"},
};

double CosineSum(const CTerms& terms, double t, double dShiftDegrees = 0.0) {
  double dValue = 0.0;
  for (const CTerm& term : terms) {
    const double dAngle = (term.dDegrees + term.nOrder * dShiftDegrees) * kPi / 180.0;
    dValue += std::sqrt(2.0) * term.dRms * std::cos(2.0 * kPi * kLineFrequency * term.nOrder * t + dAngle);
  }
  return dValue;
}

// UA..UC, IA..IC (and IN) of one circuit through the fault of c.
void AddCircuit(CComtradeRecording& recording, const CFaultCase& c, const std::string& strPrefix,
                const std::string& strCircuit, const std::vector<double>& times) {
  const char* kPhases[3] = {"A", "B", "C"};
  std::vector<std::vector<double>> voltages(3, std::vector<double>(times.size()));
  std::vector<std::vector<double>> currents(3, std::vector<double>(times.size()));
  std::vector<double> neutral(times.size(), 0.0);
  for (int k = 0; k < 3; ++k) {
    const bool bFaulted = c.strFaulted.find(kPhases[k]) != std::string::npos;
    for (size_t i = 0; i < times.size(); ++i) {
      const double t = times[i];
      const bool bDuring = t >= c.times.dFault - 1e-12 && t < c.times.dClearing - 1e-12;
      voltages[k][i] = CosineSum({{bDuring && bFaulted ? 24.0 : 60.0, kVoltageAngle[k], 1}}, t);
      currents[k][i] = t < c.times.dFault - 1e-12 ? CosineSum(kLoad[k], t)
                       : bDuring                  ? CosineSum(c.faultCurrents[k], t)
                                                  : 0.0;
      neutral[i] += currents[k][i];
    }
  }
  for (int k = 0; k < 3; ++k) {
    AddAnalog(recording, strPrefix + "U" + kPhases[k], kPhases[k], strCircuit, "kV", voltages[k]);
  }
  for (int k = 0; k < 3; ++k) {
    AddAnalog(recording, strPrefix + "I" + kPhases[k], kPhases[k], strCircuit, "A", currents[k]);
  }
  if (c.bNeutral) AddAnalog(recording, strPrefix + "IN", "N", strCircuit, "A", std::move(neutral));
}

void AddProtection(CComtradeRecording& recording, const CFaultCase& c, const std::vector<double>& times) {
  AddToggles(recording, "Start", "Line 1", 0, {c.times.dFault + 0.005}, times);
  AddToggles(recording, "Trip", "Line 1", 0, {c.times.dFault + 0.020}, times);
  AddToggles(recording, "CB 52a", "Line 1", 1, {c.times.dClearing}, times);
}

CComtradeRecording FaultRecording(const CFaultCase& c) {
  CComtradeRecording recording = FloatRecording(c.szStation, c.szName, c.times.rates, c.startTime, c.times.dTrigger);
  const std::vector<double> times = SampleTimes(recording);
  AddCircuit(recording, c, "", "Line 1", times);
  AddProtection(recording, c, times);
  return recording;
}

// 100 V fundamental with 20 % third, 10 % fifth and 2 V DC on each phase (THD 22.36 %).
CComtradeRecording HarmonicRecording() {
  CComtradeRecording recording = FloatRecording("Station A", "HARM_U", {{10000, 4000}}, {2026, 3, 15, 8, 0, 0, 0, 6},
                                                0.1);
  const std::vector<double> times = SampleTimes(recording);
  const CTerms terms = {{100, 0, 1}, {20, -60, 3}, {10, 45, 5}};
  const char* kPhases[3] = {"A", "B", "C"};
  for (int k = 0; k < 3; ++k) {
    std::vector<double> values(times.size());
    for (size_t i = 0; i < times.size(); ++i) values[i] = 2.0 + CosineSum(terms, times[i], kVoltageAngle[k]);
    AddAnalog(recording, std::string("U") + kPhases[k], kPhases[k], "Bus 1", "V", std::move(values));
  }
  return recording;
}

// nChannels analogue channels: sets of six for Line 1, Line 2, ..., then auxiliaries "AUXk".
CComtradeRecording LargeRecording(int nChannels, int nSamples) {
  const CFaultCase& c = kCases[0];
  CFaultCase large = c;
  large.times.dTrigger = large.times.dFault = 1.0;
  large.times.dClearing = 1.08;
  CComtradeRecording recording = FloatRecording("Station A", "LARGE", {{4000, nSamples}}, c.startTime,
                                                large.times.dTrigger);
  const std::vector<double> times = SampleTimes(recording);
  for (int nSet = 1; 6 * nSet <= nChannels; ++nSet) {
    AddCircuit(recording, large, "L" + std::to_string(nSet) + " ", "Line " + std::to_string(nSet), times);
  }
  for (int k = static_cast<int>(recording.m_config.m_analogs.size()) + 1; k <= nChannels; ++k) {
    std::vector<double> values(times.size());
    for (size_t i = 0; i < times.size(); ++i) values[i] = CosineSum({{10.0 * k, 0, 1}}, times[i]);
    AddAnalog(recording, "AUX" + std::to_string(k), "", "", "V", std::move(values));
  }
  AddProtection(recording, large, times);
  return recording;
}

// Recordings as real recorders write them; each answer is worked by hand in fault_cases.test.mjs
// (the same shapes) and fault_analysis.test.mjs. A channel is a sum of stages: from the end of
// the one before to dTo seconds, a cosine of dRms at dDegrees (absolute, at t = 0).
struct CStage {
  double dTo;
  double dRms;
  double dDegrees;
};
using CStages = std::vector<CStage>;
constexpr double kEnd = 1e9;

std::vector<double> StagedValues(const CStages& stages, const std::vector<double>& times, double dNoise = 0.0) {
  std::vector<double> values(times.size());
  for (size_t i = 0; i < times.size(); ++i) {
    const double t = times[i];
    const CStage* pStage = &stages.back();
    for (const CStage& stage : stages) {
      if (t < stage.dTo - 1e-12) {
        pStage = &stage;
        break;
      }
    }
    // A fixed pattern of noise, so that every run writes the same file.
    values[i] = CosineSum({{pStage->dRms, pStage->dDegrees, 1}}, t) +
                dNoise * std::sin(static_cast<double>(i) * 12.9898);
  }
  return values;
}

// Stages of each phase: balanced at dRms and dDegrees from each phase's voltage angle, and the
// phase's own changes from dFrom on (a change's dTo of kEnd holds to the end).
struct CPhaseChanges {
  double dFrom = kEnd;
  CStages changes;
};

CStages PhaseStages(double dRms, double dDegrees, int nPhase, const CPhaseChanges& changes) {
  const CStage own = {kEnd, dRms, dDegrees + kVoltageAngle[nPhase]};
  CStages stages = {{changes.dFrom, own.dRms, own.dDegrees}};
  for (const CStage& change : changes.changes) stages.push_back(change);
  if (stages.back().dTo < kEnd) stages.push_back(own);
  return stages;
}

// Three phases named strPrefix + quantity + phase ("L2 IA"), with phase and circuit fields.
void AddStagedSet(CComtradeRecording& recording, const std::vector<double>& times, const std::string& strPrefix,
                  const std::string& strQuantity, const std::string& strCircuit, const std::string& strUnit,
                  double dRms, double dDegrees, const CPhaseChanges (&changes)[3], double dNoise = 0.0) {
  const char* kPhases[3] = {"A", "B", "C"};
  for (int k = 0; k < 3; ++k) {
    AddAnalog(recording, strPrefix + strQuantity + kPhases[k], kPhases[k], strCircuit, strUnit,
              StagedValues(PhaseStages(dRms, dDegrees, k, changes[k]), times, dNoise));
  }
}

const CPhaseChanges kNone[3] = {};

CPhaseChanges Changes(double dFrom, CStages changes) { return CPhaseChanges{dFrom, std::move(changes)}; }

CComtradeRecording Empty(const char* szName, double dSeconds, double dTrigger, int nRate = 4000) {
  return FloatRecording("Station C", szName, {{static_cast<double>(nRate), static_cast<int64_t>(dSeconds * nRate) + 1}},
                        {2026, 4, 2, 10, 0, 0, 0, 6}, dTrigger);
}

// Line 2 takes an A-G fault (IA 8000 A at -80 degrees) from 0.10 to 0.18 s; Line 1, Line 3 and
// the bus coupler feed it (3000, 2500, 2500 A at 100 degrees); Lines 4 to 9 keep their load; two
// spare inputs hold noise only (0.01 A, 3 mV). The bus voltage's A falls from 57.7 to 20 V.
CComtradeRecording TenBayBus() {
  CComtradeRecording recording = Empty("BUS_10BAY", 0.4, 0.1);
  const std::vector<double> times = SampleTimes(recording);
  AddStagedSet(recording, times, "BUS ", "U", "Bus 1", "V", 57.7, 0, {Changes(0.1, {{0.18, 20, 0}}), {}, {}});
  const double kFeed[] = {3000, 0, 2500};
  for (int nBay = 1; nBay <= 9; ++nBay) {
    const std::string strBay = "L" + std::to_string(nBay) + " ", strCircuit = "Line " + std::to_string(nBay);
    const double dLoad = nBay <= 3 ? 100.0 * (nBay + 2) : 100.0 * (nBay - 3);
    if (nBay <= 3) {
      const CStage fault = nBay == 2 ? CStage{0.18, 8000, -80} : CStage{0.18, kFeed[nBay - 1], 100};
      AddStagedSet(recording, times, strBay, "I", strCircuit, "A", dLoad, -30, {Changes(0.1, {fault}), {}, {}});
    } else {
      AddStagedSet(recording, times, strBay, "I", strCircuit, "A", dLoad, -30, kNone);
    }
  }
  AddStagedSet(recording, times, "CPL ", "I", "Coupler", "A", 200, -30, {Changes(0.1, {{0.18, 2500, 100}}), {}, {}});
  AddStagedSet(recording, times, "SP1 ", "I", "Spare 1", "A", 0, 0, kNone, 0.01);
  AddStagedSet(recording, times, "SP2 ", "U", "Spare 2", "V", 0, 0, kNone, 0.003);
  AddToggles(recording, "Line 2 Trip", "", 0, {0.12}, times);
  AddToggles(recording, "Line 2 CB 52a", "", 1, {0.18}, times);
  return recording;
}

// A-G 8 kA from 0.10 s, pole A open at 0.18 s, reclosed at 1.18 s onto the fault (10 kA), the
// three-pole trip at 1.26 s.
CComtradeRecording RecloseOntoFault() {
  CComtradeRecording recording = Empty("RECLOSE_3P", 1.5, 0.1);
  const std::vector<double> times = SampleTimes(recording);
  AddStagedSet(recording, times, "", "I", "Line 1", "A", 400, -30,
               {Changes(0.1, {{0.18, 8000, -80}, {1.18, 0, 0}, {1.26, 10000, -80}, {kEnd, 0, 0}}),
                Changes(1.26, {{kEnd, 0, 0}}), Changes(1.26, {{kEnd, 0, 0}})});
  AddToggles(recording, "保护动作", "", 0, {0.12, 0.14, 1.2, 1.22}, times);
  AddToggles(recording, "重合闸", "", 0, {1.18, 1.2}, times);
  AddToggles(recording, "CB A 52a", "", 1, {0.18, 1.18, 1.26}, times);
  return recording;
}

// Isolated neutral, 100/sqrt(3) V phases: the neutral displaced by d times UA (0.05 standing,
// 0.21 from 0.10 to 0.21 s); the open delta 3U0 reads 100 d: 5 V, then 21 V. Line 3's IA gains
// 6 A leading UA by 90 degrees (its capacitive share), Lines 2 and 4 lose 2 A.
CComtradeRecording IsolatedNeutral() {
  CComtradeRecording recording = Empty("ISOLATED_N", 0.5, 0.1);
  const std::vector<double> times = SampleTimes(recording);
  const double u = 100.0 / std::sqrt(3.0);
  CPhaseChanges phases[3];
  const char* kPhases[3] = {"A", "B", "C"};
  auto displaced = [&](int k, double d, double dTo) {
    const double re = u * std::cos(kVoltageAngle[k] * kPi / 180) - d * u,
                 im = u * std::sin(kVoltageAngle[k] * kPi / 180);
    return CStage{dTo, std::hypot(re, im), std::atan2(im, re) * 180 / kPi};
  };
  for (int k = 0; k < 3; ++k) {
    AddAnalog(recording, std::string("U") + kPhases[k], kPhases[k], "Bus 1", "V",
              StagedValues({displaced(k, 0.05, 0.1), displaced(k, 0.21, 0.21), displaced(k, 0.05, kEnd)}, times));
  }
  AddAnalog(recording, "3U0", "N", "Bus 1", "V", StagedValues({{0.1, 5, 180}, {0.21, 21, 180}, {kEnd, 5, 180}}, times));
  for (int nLine = 2; nLine <= 4; ++nLine) {
    const double dExtra = nLine == 3 ? 6 : -2, re = 400 * std::cos(kPi / 6), im = -200 + dExtra;
    AddStagedSet(recording, times, "L" + std::to_string(nLine) + " ", "I", "Line " + std::to_string(nLine), "A", 400,
                 -30, {Changes(0.1, {{0.21, std::hypot(re, im), std::atan2(im, re) * 180 / kPi}}), {}, {}});
  }
  return recording;
}

// Names with the phase and quantity in words and odd units, no phase fields: a transformer's
// IR/IS/IT in Amps (load only), the bus's 母线A相电压.. in volt, line 2's 线路2A相电流.. in KA with
// an A-G fault of 8 kA from 0.10 to 0.18 s.
CComtradeRecording ChineseNames() {
  CComtradeRecording recording = Empty("NAMES_CN", 0.4, 0.1);
  const std::vector<double> times = SampleTimes(recording);
  const char* kPhases[3] = {"A", "B", "C"};
  const char* kRst[3] = {"R", "S", "T"};
  for (int k = 0; k < 3; ++k) {
    const CPhaseChanges dip = k == 0 ? Changes(0.1, {{0.18, 24, 0}}) : CPhaseChanges{};
    AddAnalog(recording, std::string("母线") + kPhases[k] + "相电压", "", "", "volt",
              StagedValues(PhaseStages(60, 0, k, dip), times));
  }
  for (int k = 0; k < 3; ++k) {
    const CPhaseChanges fault = k == 0 ? Changes(0.1, {{0.18, 8, -80}}) : CPhaseChanges{};
    AddAnalog(recording, std::string("线路2") + kPhases[k] + "相电流", "", "", "KA",
              StagedValues(PhaseStages(0.4, -30, k, fault), times));
  }
  for (int k = 0; k < 3; ++k) {
    AddAnalog(recording, std::string("TX I") + kRst[k], "", "", "Amps",
              StagedValues(PhaseStages(300, -30, k, {}), times));
  }
  AddToggles(recording, "线路2跳闸", "", 0, {0.12}, times);
  AddToggles(recording, "线路2跳闸位置", "", 0, {0.18}, times);
  return recording;
}

// The sum of two phasors {rms, degrees} as the stage of a fault to dTo.
CStage Sum(double dTo, double dRms1, double dDeg1, double dRms2, double dDeg2) {
  const double re = dRms1 * std::cos(dDeg1 * kPi / 180) + dRms2 * std::cos(dDeg2 * kPi / 180);
  const double im = dRms1 * std::sin(dDeg1 * kPi / 180) + dRms2 * std::sin(dDeg2 * kPi / 180);
  return {dTo, std::hypot(re, im), std::atan2(im, re) * 180 / kPi};
}

// Remote infeed: an A-G fault 0.10-0.18 s adds 2600 A at -60 degrees to A and 900 A at -60
// degrees to B and C (in phase with A: zero sequence only).
CComtradeRecording RemoteInfeed() {
  CComtradeRecording recording = Empty("REMOTE_INFEED", 0.4, 0.1);
  const std::vector<double> times = SampleTimes(recording);
  AddStagedSet(recording, times, "", "I", "Line 1", "A", 400, -30,
               {Changes(0.1, {Sum(0.18, 400, -30, 2600, -60)}), Changes(0.1, {Sum(0.18, 400, -150, 900, -60)}),
                Changes(0.1, {Sum(0.18, 400, 90, 900, -60)})});
  return recording;
}

// C-G 6 kA 0.10-0.18 s, then pole C open while A and B carry 700 A (1.75 times their load).
CComtradeRecording PoleOpen() {
  CComtradeRecording recording = Empty("POLE_OPEN", 0.6, 0.1);
  const std::vector<double> times = SampleTimes(recording);
  AddStagedSet(recording, times, "", "I", "Line 1", "A", 400, -30,
               {Changes(0.18, {{kEnd, 700, -50}}), Changes(0.18, {{kEnd, 700, -170}}),
                Changes(0.1, {{0.18, 6000, 40}, {kEnd, 0, 0}})});
  return recording;
}

// Voltages only: UA 60 to 24 kV from 0.10 s; the trip at 0.18 s de-energises the line VT.
CComtradeRecording VoltageOnly() {
  CComtradeRecording recording = Empty("VOLT_ONLY", 0.4, 0.1);
  const std::vector<double> times = SampleTimes(recording);
  AddStagedSet(recording, times, "", "U", "Line 1", "kV", 60, 0,
               {Changes(0.1, {{0.18, 24, 0}, {kEnd, 0, 0}}), Changes(0.18, {{kEnd, 0, 0}}),
                Changes(0.18, {{kEnd, 0, 0}})});
  return recording;
}

// The trigger at the first sample (a simulation's file), the A-G fault 150 ms in, to 230 ms.
CComtradeRecording TriggerAtStart() {
  CComtradeRecording recording = Empty("TRIG_FIRST", 0.4, 0.0);
  const std::vector<double> times = SampleTimes(recording);
  AddStagedSet(recording, times, "", "I", "Line 1", "A", 400, -30, {Changes(0.15, {{0.23, 8000, -80}}), {}, {}});
  return recording;
}

// Line 1 steps from 400 to 700 A at 0.10 s (a load change); Line 2 carries an 8 kA A-G fault
// 0.15-0.23 s.
CComtradeRecording TwoCurrentSets() {
  CComtradeRecording recording = Empty("TWO_SETS", 0.4, 0.1);
  const std::vector<double> times = SampleTimes(recording);
  AddStagedSet(recording, times, "L1 ", "I", "Line 1", "A", 400, -30,
               {Changes(0.1, {{kEnd, 700, -30}}), Changes(0.1, {{kEnd, 700, -150}}), Changes(0.1, {{kEnd, 700, 90}})});
  AddStagedSet(recording, times, "L2 ", "I", "Line 2", "A", 400, -30, {Changes(0.15, {{0.23, 8000, -80}}), {}, {}});
  return recording;
}

// 3200 Hz for 0.2 s, then 50 Hz: a 60.28 V wave; the last fast sample's cycle reads 60.28 V.
CComtradeRecording RateStep() {
  CComtradeRecording recording = FloatRecording("Station C", "RATE_STEP", {{3200, 641}, {50, 651}},
                                                {2026, 4, 2, 11, 0, 0, 0, 6}, 0.1);
  const std::vector<double> times = SampleTimes(recording);
  AddStagedSet(recording, times, "", "U", "Bus 1", "V", 60.28, 0, kNone);
  return recording;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--large") {
    const int nChannels = std::atoi(argv[3]), nSamples = std::atoi(argv[4]);
    // Bounded, so that a mistyped count cannot ask for gigabytes.
    if (nChannels < 1 || nChannels > 256 || nSamples < 4000 * 2 || nSamples > 2000000) {
      std::cerr << kUsage;
      return 2;
    }
    return WriteFloatRecording(LargeRecording(nChannels, nSamples), argv[2], kProgram) ? 0 : 1;
  }
  if (argc != 2) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string strFolder = argv[1];
  bool bWritten = WriteFloatRecording(HarmonicRecording(), strFolder + "/HARM_U", kProgram);
  for (const CComtradeRecording& recording :
       {TenBayBus(), RemoteInfeed(), RecloseOntoFault(), PoleOpen(), VoltageOnly(), TriggerAtStart(), IsolatedNeutral(),
        ChineseNames(), RateStep(), TwoCurrentSets()}) {
    bWritten = WriteFloatRecording(recording, strFolder + "/" + recording.m_config.m_strDevice, kProgram) && bWritten;
  }
  for (const CFaultCase& c : kCases)
    bWritten = WriteFloatRecording(FaultRecording(c), strFolder + "/" + c.szName, kProgram) && bWritten;
  return bWritten ? 0 : 1;
}
