// Who may use the live viewer's server, judged from a request's head alone.
#pragma once
#include <string>

#include "viewer/live/http/live_http_server.h"

// nStatus 0 admits the request; else the refusal's status and its reason.
struct LiveRefusal {
  int nStatus = 0;
  const char* pszWhy = "";
};

// Admitted: the Host is 127.0.0.1:nPort, the path begins with /SECRET/, a browser's Origin and
// Sec-Fetch-Site (when sent) say the page itself asks, and a POST or a body comes as JSON.
LiveRefusal ScreenLiveRequest(const LiveHttpHead& head, int nPort, const std::string& strSecret);
