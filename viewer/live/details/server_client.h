// The live viewer's own requests to the fault-record server, beside the plug-in's: at the address
// and with the time-out of the platform's FaultRecordSet.ini, read by the module's own settings unit.
#pragma once
#include <json/json.h>

#include <functional>
#include <list>
#include <string>

#include "transport/server_settings.h"

// How one request ended.
enum class ServerExchange {
  Replied,        // a reply body arrived (of any HTTP status)
  CannotConnect,  // the settings name no usable address, or the connection failed or was refused
  TimedOut,       // no whole reply within the time-out
  TooLarge,       // the reply passed 256 MiB and was dropped
};

struct CServerAnswer {
  ServerExchange exchange = ServerExchange::CannotConnect;
  long nHttpStatus = 0;
  std::string strBody;
  std::string strAddress;   // "IP:Port" as the settings give them
  int nTimeoutSeconds = 0;  // the time-out the request had
  std::string strError;     // the connection's failure in words, when it failed
};

// The body of a server's answer as a JSON object: the strict reader with a bounded nesting, never
// throwing; false when the body is no JSON object.
bool ParseAnswerObject(const std::string& strBody, Json::Value& root);

// POSTs strBody to http://IP:Port/strRequestName and waits for the reply: plain HTTP, no proxy,
// no redirects, no signals, at most Timeout seconds (0: ends at once, timed out), at most
// 256 MiB of reply; the address as the module's rules take it (an IPv6 address in brackets too).
// Never throws. fnAbandon, when given, is asked a few times a second: true ends the request at
// once (CannotConnect).
CServerAnswer PostToServer(const CServerSettings& settings, const std::string& strRequestName,
                           const std::string& strBody, const std::function<bool()>& fnAbandon = nullptr);

// The request documents as the module writes them: {"fileName","groupName","type":"ALL"}, and
// for a group's file list {"groupName","type":"ALL"} (strFile empty); texts byte for byte.
std::string ServerRequestBody(const std::string& strGroup, const std::string& strFile);
// A request of the server's index about a group: {"groupName":G} and the members of extra.
std::string GroupRequestBody(const std::string& strGroup, const Json::Value& extra);
// The waveform request document: the above with "channeltype" and "channelList".
std::string WaveformRequestBody(const std::string& strGroup, const std::string& strFile,
                                const std::list<std::string>& channels, int nChannelType);
