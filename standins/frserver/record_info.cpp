// The "getRecordInfo" reply, written directly as text like the other replies.
#include "standins/frserver/record_info.h"

#include <algorithm>
#include <cmath>

#include "standins/comtrade/time_precision.h"
#include "standins/frserver/json_text.h"

namespace {

// Builds the reply that describes one recording by appending JSON text to a single string.
// RecordInfoBody fixes the order of the members and leaves times, rates, stamps and channels to
// helpers, which read the recording and change only the string. The key helpers put a comma before
// each key, so every object must have its first member written by hand. Values the recording could
// not supply become null where the reply allows for it, and time stamps are described only if
// NeedsStampTimes finds the sampling rates unusable.
void AppendKey(std::string& strBody, const char* szKey) {
  strBody += ",\"";
  strBody += szKey;
  strBody += "\":";
}

void AppendTextMember(std::string& strBody, const char* szKey, const std::string& strText) {
  AppendKey(strBody, szKey);
  AppendJsonString(strBody, strText);
}

// A number of the file, or null when the file gave none that can be read.
void AppendNumberMember(std::string& strBody, const char* szKey, double dValue, bool bKnown = true) {
  AppendKey(strBody, szKey);
  // The finite test is needed here because AppendJsonNumber writes 0 for NaN or infinity, which a
  // client would take for a real value.
  if (bKnown && std::isfinite(dValue)) AppendJsonNumber(strBody, dValue, false);
  else strBody += "null";
}

void AppendTimes(std::string& strBody, const CComtradeConfig& config) {
  AppendTextMember(strBody, "startTime", FormatIsoTimeAsWritten(config.m_startTime));
  AppendKey(strBody, "triggerTime");
  if (config.m_bTriggerRead) AppendJsonString(strBody, FormatIsoTimeAsWritten(config.m_triggerTime));
  else strBody += "null";
  // Stays 0 when the trigger was not read, but that 0 is never sent: bOffset is then false and the
  // member becomes null. A trigger 1500000000 ns after the start gives 1.5.
  int64_t nNanoseconds = 0;
  const bool bOffset = config.m_bTriggerRead &&
                       NanosecondsBetween(config.m_startTime, config.m_triggerTime, nNanoseconds);
  // Exact in a double below 2^53 ns (about 104 days), so the quotient is the one rounding.
  const double dOffset = static_cast<double>(nNanoseconds) / 1e9;
  AppendNumberMember(strBody, "triggerOffset", dOffset, bOffset);
}

void AppendRates(std::string& strBody, const CComtradeConfig& config) {
  AppendKey(strBody, "rates");
  strBody += '[';
  for (size_t i = 0; i < config.m_rates.size(); ++i) {
    // The result looks like [{"rate":1000,"lastSample":200}], one object for each segment in the
    // configuration's order.
    strBody += i ? ",{\"rate\":" : "{\"rate\":";
    AppendJsonNumber(strBody, config.m_rates[i].m_dRate, false);
    strBody += ",\"lastSample\":" + std::to_string(config.m_rates[i].m_nEndSample) + "}";
  }
  strBody += ']';
}

// Seconds per stamp count: the stamps count microseconds, or nanoseconds after a start time with
// nine fraction digits, times the multiplier. Divided by an exact power of ten, so 10 gives 1e-05.
double StampUnitSeconds(const CComtradeConfig& config) {
  // More than six fraction digits, so seven or eight as well, select nanoseconds. Multiplying by
  // 1e-6 instead would add a rounding error, as that factor has no exact double.
  return config.m_dTimeMult / (config.m_startTime.m_nFractionDigits > 6 ? 1e9 : 1e6);
}

// Runs of equal steps between the stamps of consecutive samples: [[delta,count],...] covering
// samples 2..N. A sample without a stamp, or after a first sample without one, has no time from
// sample 1: its run is [null,count], and the next step counts from the last sample with a stamp.
void AppendStampRuns(std::string& strBody, const std::vector<int64_t>& stamps) {
  // Stamps 0, 100, 200, missing, 400, 500 give [[100,2],[null,1],[200,1],[100,1]]: the step to 400
  // counts from 200, and the counts add up to the five samples after the first.
  strBody += "\"runs\":[";
  bool bFirstRun = true, bHaveRun = false, bRunKnown = false;
  int64_t nRunDelta = 0, nRunCount = 0;
  int64_t nLastKnown = stamps.empty() ? kMissingStamp : stamps[0];
  // Writes the run gathered so far and does nothing before the first one, so a recording of no or
  // one sample gives an empty array.
  auto flush = [&] {
    if (!bHaveRun) return;
    strBody += bFirstRun ? "[" : ",[";
    strBody += bRunKnown ? std::to_string(nRunDelta) : std::string("null");
    strBody += "," + std::to_string(nRunCount) + "]";
    bFirstRun = false;
  };
  for (size_t i = 1; i < stamps.size(); ++i) {
    int64_t nDelta = 0;
    // A difference too large for 64 bits counts as unknown, like a missing stamp, and leaves
    // nLastKnown where it was. If the first stamp is missing, nLastKnown never becomes known and
    // all later samples form one null run.
    const bool bKnown = stamps[i] != kMissingStamp && nLastKnown != kMissingStamp &&
                        !__builtin_sub_overflow(stamps[i], nLastKnown, &nDelta);
    if (bKnown) nLastKnown = stamps[i];
    // Unknown steps join whatever nDelta holds, since an overflowing subtraction leaves a wrapped
    // value in it.
    if (bHaveRun && bKnown == bRunKnown && (!bKnown || nDelta == nRunDelta)) {
      ++nRunCount;
      continue;
    }
    flush();
    bHaveRun = true;
    bRunKnown = bKnown;
    nRunDelta = nDelta;
    nRunCount = 1;
  }
  // The loop writes a run only when the next one begins, so the last run is still pending here.
  flush();
  strBody += ']';
}

void AppendStamps(std::string& strBody, const CComtradeRecording& recording) {
  AppendKey(strBody, "stamps");
  // With usable rates the sample times follow from them, so the member is null and the stamps are
  // not scanned.
  if (!NeedsStampTimes(recording.m_config)) {
    strBody += "null";
    return;
  }
  strBody += "{\"unit\":";
  AppendJsonNumber(strBody, StampUnitSeconds(recording.m_config), false);
  strBody += ",\"first\":";
  // The runs hold only differences, so a client needs this count as their starting point; it is
  // null for a recording without samples or with a missing first stamp.
  const int64_t nFirst = recording.m_timeStamps.empty() ? kMissingStamp : recording.m_timeStamps[0];
  strBody += nFirst == kMissingStamp ? std::string("null") : std::to_string(nFirst);
  strBody += ',';
  AppendStampRuns(strBody, recording.m_timeStamps);
  strBody += '}';
}

void AppendAnalogDetails(std::string& strBody, const CAnalogChannel& channel) {
  strBody += "{\"name\":";
  AppendJsonString(strBody, channel.m_strName);
  AppendTextMember(strBody, "unit", channel.m_strUnit);
  AppendTextMember(strBody, "phase", channel.m_strPhase);
  AppendTextMember(strBody, "circuit", channel.m_strCircuit);
  // One flag covers both scale factors, so a and b turn null together when it is unset.
  AppendNumberMember(strBody, "a", channel.m_dA, channel.m_bScaleKnown);
  AppendNumberMember(strBody, "b", channel.m_dB, channel.m_bScaleKnown);
  AppendNumberMember(strBody, "skew", channel.m_dSkew);
  AppendNumberMember(strBody, "primary", channel.m_dPrimary);
  AppendNumberMember(strBody, "secondary", channel.m_dSecondary);
  AppendTextMember(strBody, "ps", std::string(1, channel.m_chPS));
  strBody += '}';
}

void AppendDigitalDetails(std::string& strBody, const CDigitalChannel& channel) {
  strBody += "{\"name\":";
  AppendJsonString(strBody, channel.m_strName);
  AppendTextMember(strBody, "phase", channel.m_strPhase);
  AppendTextMember(strBody, "circuit", channel.m_strCircuit);
  // Any nonzero normal state is sent as 1.
  strBody += ",\"normal\":" + std::to_string(channel.m_nNormalState ? 1 : 0) + "}";
}

void AppendChannels(std::string& strBody, const CComtradeConfig& config) {
  AppendKey(strBody, "aiList");
  strBody += '[';
  for (size_t i = 0; i < config.m_analogs.size(); ++i) {
    if (i) strBody += ',';
    AppendAnalogDetails(strBody, config.m_analogs[i]);
  }
  strBody += ']';
  AppendKey(strBody, "diList");
  strBody += '[';
  for (size_t i = 0; i < config.m_digitals.size(); ++i) {
    if (i) strBody += ',';
    AppendDigitalDetails(strBody, config.m_digitals[i]);
  }
  strBody += ']';
}

}  // namespace

// True when the rates cannot give every sample a time: there are none, or at least one is not
// above zero. Rates of 1000 and 0 therefore need stamps for the whole recording.
bool NeedsStampTimes(const CComtradeConfig& config) {
  if (config.m_rates.empty()) return true;
  for (const CRateSegment& segment : config.m_rates) {
    // Written as a negated comparison so that NaN counts as unusable too; "<= 0.0" would let it
    // pass.
    if (!(segment.m_dRate > 0.0)) return true;
  }
  return false;
}

// Lists distinct circuits in order of first appearance, from analog channels only: "A", "B", "",
// "A" gives "A", "B". Given such a list, CLineDataFile::EndsOf returns no line end twice.
std::vector<std::string> RecordingCircuits(const CComtradeRecording& recording) {
  std::vector<std::string> circuits;
  for (const CAnalogChannel& channel : recording.m_config.m_analogs) {
    if (channel.m_strCircuit.empty()) continue;
    if (std::find(circuits.begin(), circuits.end(), channel.m_strCircuit) == circuits.end()) {
      circuits.push_back(channel.m_strCircuit);
    }
  }
  return circuits;
}

std::string RecordInfoBody(const CComtradeRecording& recording, const std::string& strMoreMembers) {
  const CComtradeConfig& config = recording.m_config;
  std::string strBody = "{\"result\":200";
  AppendTextMember(strBody, "station", config.m_strStation);
  AppendTextMember(strBody, "device", config.m_strDevice);
  strBody += ",\"revision\":" + std::to_string(static_cast<int>(config.m_revision));
  AppendNumberMember(strBody, "lineFrequency", config.m_dLineFrequency, config.m_bLineFrequencyRead);
  AppendNumberMember(strBody, "timeMultiplier", config.m_dTimeMult);
  AppendTimes(strBody, config);
  strBody += ",\"samp_count\":" + std::to_string(recording.m_nSamples);
  AppendRates(strBody, config);
  AppendStamps(strBody, recording);
  AppendChannels(strBody, config);
  // Inserted as it stands, so it must be empty or begin with a comma, as the text from LinesMember
  // does.
  strBody += strMoreMembers;
  strBody += "}\n";
  return strBody;
}
