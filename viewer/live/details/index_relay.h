// The page's requests of the server's index, passed on beside the plug-in's queries: the start
// times of a group's recordings and the long poll for new ones. Each answer to the page is
// {"delivered":true, ...} or {"delivered":false,"cause","message"}; cause "unsupported" says the
// server has no index (an older or another server), so the page stops asking; cause
// "index-unavailable" that it has one that cannot answer now (being built, its database down).
#pragma once
#include <json/value.h>

#include <functional>
#include <string>

#include "viewer/live/details/search_request.h"
#include "viewer/live/details/server_client.h"

// The longest wait the page may ask for, in seconds; the server holds to 30 itself.
constexpr int kLongestRecordingWait = 25;

// "files" and "times" in parallel, from getFileName_list with its times.
Json::Value RelayRecordingTimes(const CServerSettings& settings, const std::string& strGroup);

// waitRecordings after since (null: at once, the current since): "since", "recordings" as
// [{"fileName","startTime"}], "removed", "more", "reset" and "retryAfter" (seconds, 0: none).
// fnAbandon ends the wait early (the dialog closes).
Json::Value RelayRecordingWait(const CServerSettings& settings, const std::string& strGroup, const Json::Value& since,
                               const std::function<bool()>& fnAbandon);

// findRecordings over the search's groups (none: every group of the server): "recordings" as
// [{"group","fileName","startTime","triggerTime","station","device"}], newest first, rows of
// other groups left out, and "next" (the continuation; null on the last page).
Json::Value RelayRecordingSearch(const CServerSettings& settings, const CSearchRequest& search);
