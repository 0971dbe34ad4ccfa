// A stand-in for SendHttpRequest, for replies that no real exchange produces.
// Linked in place of the real client: an empty reply text, or a client that throws.
#pragma once
#include <string>
#include <vector>

struct SCRIPTED_TRANSPORT {
  std::string strReply;  // what every request gets back
  bool bThrow = false;   // throw std::bad_alloc instead of answering
  std::vector<std::string> requestNames;
};

SCRIPTED_TRANSPORT& ScriptedTransport();
