// Why a query delivered nothing, told from the server's own answer to the same question (or to
// the details request), asked directly by the viewer.
#pragma once
#include <string>

#include "viewer/live/details/server_client.h"

// One of "server-down", "group-unknown", "no-recordings", "timeout", "unreadable", "other", and
// the same in words, naming the server and the group where they matter.
struct CQueryCause {
  std::string strCause;
  std::string strText;
};

// The cause an answer shows. bFileList: the question was a group's file list, whose empty list
// means the group has no recordings; otherwise a fine answer means the plug-in could not read its
// own reply.
CQueryCause CauseOfAnswer(const CServerAnswer& answer, const std::string& strGroup, bool bFileList);

// The time-out cause for a query that waited as long as the settings allow.
CQueryCause TimeoutCause(const std::string& strAddress, int nTimeoutSeconds);

// True when a query that took dSeconds ran into the time-out of nTimeoutSeconds (the module's
// wait ends within a second of it).
bool RanIntoTimeout(double dSeconds, int nTimeoutSeconds);

// True when the answer is frserver's "no recorder group" failure.
bool IsUnknownGroupAnswer(const CServerAnswer& answer);

// Why a query that took dSeconds delivered nothing: the time-out when it waited that long, the
// earlier answer (the details request) when that already shows the server down, timed out or
// without the group, else the server's answer to strRequestName with strBody, asked now.
CQueryCause DiagnoseQuery(const CServerSettings& settings, const std::string& strRequestName,
                          const std::string& strBody, const std::string& strGroup, bool bFileList, double dSeconds,
                          const CServerAnswer* pEarlier = nullptr);
