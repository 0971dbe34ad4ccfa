// Reading the sample part of a COMTRADE recording in each data format.
#pragma once
#include <string>
#include <string_view>

#include "standins/comtrade/comtrade_types.h"

// Fills the samples of a recording whose configuration is already set, from the data in the
// configuration's format. Rows past the announced sample count (counted in m_nRowsLeft), a last
// incomplete binary row and trailing padding are ignored. Nothing in the data fails the
// recording: what is absent or unreadable is missing in its sample (m_strTimingFault tells when
// that costs the interval).
void ReadComtradeData(std::string_view data, CComtradeRecording& recording);

// The bytes that reading the data into a recording of this configuration would take: its rows
// (as ReadComtradeData counts them) times the stamp and values of each.
size_t SampleBytes(std::string_view data, const CComtradeConfig& config);
