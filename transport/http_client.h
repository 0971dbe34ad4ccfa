// The blocking request client: posts one JSON document to the fault-record server and brings back its reply.
#pragma once
#include <string>

// Posts strSenderStr to the server named in FaultRecordSet.ini under the request name
// strSendType and blocks until the reply body, a connection failure ({"result":407}) or
// the time-out ({"result":408,"typeurl":...}) fills strCallback. Always answers 1.
int SendHttpRequest(const std::string& strSendType, const std::string& strSenderStr, std::string& strCallback);
