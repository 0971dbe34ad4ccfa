// Building blocks of the programs that write COMTRADE recordings of worked cases (faults whose
// answers the tests know): a 2013 recording of 50 Hz with values kept as FLOAT32, its channels
// added one by one, and the writing of its .cfg and .dat.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "standins/comtrade/comtrade_types.h"

constexpr double kLineFrequency = 50.0;

// A recording with no channels yet: its rates, its start and its trigger dTriggerSeconds (under a
// minute) later, in microseconds.
CComtradeRecording FloatRecording(const std::string& strStation, const std::string& strDevice,
                                  const std::vector<CRateSegment>& rates, const CComtradeTime& start,
                                  double dTriggerSeconds);

// The time of every sample, seconds from the first, by the recording's rate segments.
std::vector<double> SampleTimes(const CComtradeRecording& recording);

// The next analogue channel, its values rounded to float as the file keeps them.
void AddAnalog(CComtradeRecording& recording, const std::string& strName, const std::string& strPhase,
               const std::string& strCircuit, const std::string& strUnit, std::vector<double> values);

// The next digital channel: from its normal state, changed at each of the times at (seconds).
void AddToggles(CComtradeRecording& recording, const std::string& strName, const std::string& strCircuit, int nNormal,
                const std::vector<double>& at, const std::vector<double>& times);

// Writes strBase.cfg and strBase.dat (FLOAT32); on failure says why on standard error, after
// szProgram, and returns false.
bool WriteFloatRecording(const CComtradeRecording& recording, const std::string& strBase, const char* szProgram);
