// A stand-in for SendHttpRequest that answers every request with a scripted text.
#include "tests/plugin/support/scripted_transport.h"

#include <new>

#include "transport/http_client.h"

SCRIPTED_TRANSPORT& ScriptedTransport() {
  static SCRIPTED_TRANSPORT transport;
  return transport;
}

int SendHttpRequest(const std::string& strSendType, const std::string& /*strSenderStr*/, std::string& strCallback) {
  ScriptedTransport().requestNames.push_back(strSendType);
  if (ScriptedTransport().bThrow) throw std::bad_alloc();
  strCallback = ScriptedTransport().strReply;
  return 1;
}
