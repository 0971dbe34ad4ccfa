// A recording's details from the server's "getRecordInfo" answer, in the form the page takes them
// beside the channel list: details, aiDetails, diDetails, or why there are none.
#pragma once
#include <json/value.h>

#include <list>
#include <string>
#include <vector>

#include "viewer/live/details/server_client.h"

// The text the page shows when the server gave no details.
extern const char kNoDetailsMessage[];

// Adds "details", "aiDetails" and "diDetails" to the channel answer root, matching the server's
// channels to the plug-in's by position and name; or "details": null with "detailsMessage",
// "detailsCause" and "detailsReason" when the answer holds no usable details.
void AddRecordDetails(const CServerAnswer& answer, const std::list<std::string>& aiNames,
                      const std::list<std::string>& diNames, Json::Value& root);

// For each of the plug-in's names, the index of the server's channel it stands for, or -1. The
// same position is taken first when the names agree, else the one channel whose name agrees.
std::vector<int> MatchChannelNames(const std::list<std::string>& pluginNames,
                                   const std::vector<std::string>& serverNames);

// True when the plug-in's name stands for the server's: equal, cut short to the 63 bytes of the
// channel record, or with "?" where the host's code page lacked a character.
bool ChannelNamesAgree(const std::string& strPlugin, const std::string& strServer);
