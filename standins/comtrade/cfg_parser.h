// Reading the configuration part of a COMTRADE recording (.cfg, or the CFG section of a .cff).
#pragma once
#include <string>
#include <string_view>

#include "standins/comtrade/comtrade_types.h"

// Parses the configuration text, already in UTF-8. On failure strError says which line and why,
// counting the text's first line as nFirstLine (the configuration may sit inside a larger file).
bool ParseComtradeConfig(std::string_view text, CComtradeConfig& config, std::string& strError, int nFirstLine = 1);

// The revision that a revision year stands for: the nearest of 1991, 1999 and 2013.
ComtradeRevision NearestRevision(int nYear);
