// The test's side of the live viewer's HTTP: its address, raw requests and the FRW1 form read back.
#pragma once
#include <json/json.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What ShowDialog printed: "http://127.0.0.1:PORT/SECRET/".
struct LiveAddress {
  int nPort = 0;
  std::string strSecret;
  std::string Root() const { return "/" + strSecret + "/"; }
  std::string Host() const { return "127.0.0.1:" + std::to_string(nPort); }
};

// Reads the address from the line "faultRecorduid: live viewer at ..." in strOutput; false when none.
bool FindLiveAddress(const std::string& strOutput, LiveAddress& address);

struct HttpAnswer {
  int nStatus = 0;                             // 0: no answer (connection refused or cut)
  std::map<std::string, std::string> headers;  // names in lower case
  std::string strBody;
  Json::Value Json() const;  // the body parsed, null when it is not JSON
};

// Sends exactly strRequest to 127.0.0.1:nPort and reads the answer until the server closes.
HttpAnswer SendRaw(int nPort, const std::string& strRequest);

// As SendRaw, but reads the answer while the request is still being sent, as a client must
// whose request the server refuses part-way.
HttpAnswer SendWhileReading(int nPort, const std::string& strRequest);

// A request with the server's own Host and "Connection: close"; a body makes it a POST.
HttpAnswer Get(const LiveAddress& address, const std::string& strPath);
HttpAnswer Post(const LiveAddress& address, const std::string& strPath, const std::string& strBody);

// True when the dialog at the address no longer serves: nothing accepts on its port, or what does
// now does not answer its secret. A freed port may be handed out again at once, to the next
// dialog or to another test's server, so a port that accepts is not yet a dialog still open.
bool Gone(const LiveAddress& address);

// A waveform reply read back: interval, rows of values.
struct Frw1Waveform {
  int32_t nInterval = 0;
  uint32_t nReserved = 0;
  std::vector<std::vector<double>> rows;
};

// False with strError set when the bytes are not a whole FRW1 buffer.
bool DecodeFrw1(const std::string& strBytes, Frw1Waveform& wave, std::string& strError);
