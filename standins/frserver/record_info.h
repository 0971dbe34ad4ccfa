// The details of a recording that a viewer needs to show it truly: station, rates or stamps,
// times at full precision, and each channel's unit, phase and ratios.
#pragma once
#include <string>

#include "standins/comtrade/comtrade_types.h"

// The body of the "getRecordInfo" reply for a loaded recording, result 200, one line feed at its end.
std::string RecordInfoBody(const CComtradeRecording& recording);

// True when the recording's sample times come from its stamps: no rate, or a rate of 0 among them.
bool NeedsStampTimes(const CComtradeConfig& config);
