// The details of a recording that a viewer needs to show it truly: station, rates or stamps,
// times at full precision, and each channel's unit, phase and ratios.
#pragma once
#include <string>
#include <vector>

#include "standins/comtrade/comtrade_types.h"

// The body of the "getRecordInfo" reply for a loaded recording, result 200, one line feed at its
// end; strMoreMembers (",\"key\":value..." or empty) is written after the channels.
std::string RecordInfoBody(const CComtradeRecording& recording, const std::string& strMoreMembers = std::string());

// The circuits that the recording's analogue channels name, each once, in channel order.
std::vector<std::string> RecordingCircuits(const CComtradeRecording& recording);

// True when the recording's sample times come from its stamps: no rate, or a rate of 0 among them.
bool NeedsStampTimes(const CComtradeConfig& config);
