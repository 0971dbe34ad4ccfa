// A stand-in for SendHttpRequest, linked in place of the real client where a test needs a reply
// that no real exchange can produce (an empty text) or a client that throws.
#pragma once
#include <string>
#include <vector>

struct SCRIPTED_TRANSPORT {
  std::string strReply;        // what every request gets back
  bool bThrow = false;         // throw std::bad_alloc instead of answering
  std::vector<std::string> requestNames;
};

SCRIPTED_TRANSPORT& ScriptedTransport();
