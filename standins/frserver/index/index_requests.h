// The viewer's requests on the index: findRecordings and waitRecordings.
#pragma once
#include <json/value.h>

#include "standins/frserver/request_handlers.h"

class CRecordingIndex;

// Both answer 503 when there is no index or it cannot answer now.
CReply FindRecordingsReply(CRecordingIndex* pIndex, const Json::Value& request);
// strGroup is the group the request names, already found in the data folder.
CReply WaitRecordingsReply(CRecordingIndex* pIndex, const std::string& strGroup, const Json::Value& request);

// Longest wait a request may ask for, in seconds, and the wait a refused one is told to make.
inline constexpr int kMaxWaitSeconds = 30;
inline constexpr int kRetryAfterSeconds = 5;
