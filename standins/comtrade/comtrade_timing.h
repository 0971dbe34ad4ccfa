// Sample times of a COMTRADE recording, from its rate segments or its time stamps.
#pragma once
#include <cstddef>
#include <cstdint>

#include "standins/comtrade/comtrade_types.h"

// Microseconds from the first sample to sample nIndex (0-based); NaN when a stamp is missing.
double SampleTimeMicroseconds(const CComtradeRecording& recording, size_t nIndex);

// Whole microseconds between the first two samples; 0 with fewer than two or a missing stamp.
int32_t FirstIntervalMicroseconds(const CComtradeRecording& recording);
