// Finding the channels a request names, as the client spells them in its own code page.
#pragma once
#include <string>
#include <vector>

#include "standins/comtrade/comtrade_types.h"

enum class ChannelKind { Analog = 0, Digital = 1 };

// The index of each requested name among the recording's channels of that kind. Names arrive
// in strRequestEncoding; a name cut at the client's 63-byte limit still finds its channel when
// exactly one channel name starts with it. False with strUnknown set to the first name not found.
bool FindChannels(const CComtradeRecording& recording, ChannelKind kind, const std::vector<std::string>& names,
                  const std::string& strRequestEncoding, std::vector<size_t>& indices, std::string& strUnknown);
