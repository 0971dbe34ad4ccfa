// Raw HTTP/1.1 over a loopback socket, so that a test controls every byte, Host included.
#include "live_http.h"

#include <cstring>
#include <regex>
#include <sstream>
#include <thread>

#include "support/loopback_socket.h"

namespace {

std::string Lower(std::string strText) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF, which a plain char above 127 can give.
  for (char& ch : strText) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return strText;
}

// Splits an answer read whole into status, headers and body.
HttpAnswer ParseAnswer(const std::string& strBytes) {
  HttpAnswer answer;
  size_t nHeadEnd = strBytes.find("\r\n\r\n");
  // Bytes that do not start as HTTP/1.1, or whose head never ends, leave the status at 0, and so
  // does an empty answer.
  if (strBytes.compare(0, 9, "HTTP/1.1 ") != 0 || nHeadEnd == std::string::npos) return answer;
  // The prefix is 9 characters long and atoi stops at the first non-digit, so "HTTP/1.1 200 OK"
  // yields 200.
  answer.nStatus = std::atoi(strBytes.c_str() + 9);
  std::istringstream head(strBytes.substr(0, nHeadEnd));
  std::string strLine;
  std::getline(head, strLine);
  while (std::getline(head, strLine)) {
    // getline splits at the line feed and leaves the carriage return; the last header line has
    // none, because the head was cut before its final CRLF pair.
    if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
    size_t nColon = strLine.find(':');
    if (nColon == std::string::npos) continue;
    size_t nValue = strLine.find_first_not_of(' ', nColon + 1);
    // Names are lowered so that tests can look them up in one spelling. A repeated header keeps
    // its last value, and one without a value is stored as empty.
    answer.headers[Lower(strLine.substr(0, nColon))] = nValue == std::string::npos ? "" : strLine.substr(nValue);
  }
  // The body is everything after the blank line, as received: Content-Length is not compared and
  // chunks are not decoded.
  answer.strBody = strBytes.substr(nHeadEnd + 4);
  return answer;
}

std::string Request(const LiveAddress& address, const char* pszMethod, const std::string& strPath,
                    const std::string& strBody) {
  return std::string(pszMethod) + " " + strPath + " HTTP/1.1\r\nHost: " + address.Host() +
         "\r\nConnection: close\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(strBody.size()) + "\r\n\r\n" + strBody;
}

// Copies the bytes out in the host's byte order, which works at any alignment. The caller must
// already have checked that the value lies within the string.
template <typename T>
T Read(const std::string& strBytes, size_t nAt) {
  T value;
  std::memcpy(&value, strBytes.data() + nAt, sizeof value);
  return value;
}

}  // namespace

bool FindLiveAddress(const std::string& strOutput, LiveAddress& address) {
  // The pattern takes only a whole line: 32 lower-case hexadecimal digits, the closing slash and
  // the line feed.
  static const std::regex kLine("faultRecorduid: live viewer at http://127\\.0\\.0\\.1:([0-9]+)/([0-9a-f]{32})/\n");
  std::smatch match;
  if (!std::regex_search(strOutput, match, kLine)) return false;
  address.nPort = std::stoi(match[1]);
  address.strSecret = match[2];
  return true;
}

Json::Value HttpAnswer::Json() const {
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::string strErrors;
  std::istringstream in(strBody);
  if (!Json::parseFromStream(builder, in, &root, &strErrors)) return Json::Value();
  return root;
}

HttpAnswer SendRaw(int nPort, const std::string& strRequest) {
  int fd = ConnectLoopback(nPort);
  if (fd < 0) return HttpAnswer();
  std::string strBytes;
  // The request is sent in full before anything is read. If sending fails, nothing is read and the
  // status stays 0.
  if (SendAll(fd, strRequest)) {
    char buf[65536];
    ssize_t n;
    while ((n = recv(fd, buf, sizeof buf, 0)) > 0) strBytes.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return ParseAnswer(strBytes);
}

HttpAnswer SendWhileReading(int nPort, const std::string& strRequest) {
  int fd = ConnectLoopback(nPort);
  if (fd < 0) return HttpAnswer();
  std::thread sender([fd, &strRequest] { SendAll(fd, strRequest); });
  std::string strBytes;
  char buf[65536];
  ssize_t n;
  while ((n = recv(fd, buf, sizeof buf, 0)) > 0) strBytes.append(buf, static_cast<size_t>(n));
  shutdown(fd, SHUT_RDWR);  // a sender still blocked gives up
  // The sender uses both the descriptor and the caller's string, so it must end before the
  // descriptor is closed or this function returns.
  sender.join();
  close(fd);
  return ParseAnswer(strBytes);
}

HttpAnswer Get(const LiveAddress& address, const std::string& strPath) {
  return SendRaw(address.nPort, Request(address, "GET", strPath, ""));
}

HttpAnswer Post(const LiveAddress& address, const std::string& strPath, const std::string& strBody) {
  return SendRaw(address.nPort, Request(address, "POST", strPath, strBody));
}

bool Gone(const LiveAddress& address) {
  const int fd = ConnectLoopback(address.nPort);
  if (fd < 0) return true;
  const timeval bound = {5, 0};  // a dialog answers at once; a silent stranger on the port is not one
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
  std::string strBytes;
  if (SendAll(fd, Request(address, "GET", address.Root() + "api/session", ""))) {
    char buf[4096];
    ssize_t n;
    while ((n = recv(fd, buf, sizeof buf, 0)) > 0) strBytes.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  // A timeout, a cut connection and a refusal such as 403 all count as gone; only a 200 for this
  // address's own session means it still serves.
  return ParseAnswer(strBytes).nStatus != 200;
}

bool DecodeFrw1(const std::string& strBytes, Frw1Waveform& wave, std::string& strError) {
  // The header takes 16 bytes: the mark at 0, the interval at 4, the row count at 8 and the
  // reserved word at 12.
  if (strBytes.size() < 16 || strBytes.compare(0, 4, "FRW1") != 0) {
    strError = "no FRW1 header";
    return false;
  }
  wave.nInterval = Read<int32_t>(strBytes, 4);
  const uint32_t nRows = Read<uint32_t>(strBytes, 8);
  wave.nReserved = Read<uint32_t>(strBytes, 12);
  // The count is widened before multiplying, since a large row count times 4 could wrap around in
  // 32 bits and slip past the length check.
  size_t nAt = 16 + 4 * static_cast<size_t>(nRows);
  if (strBytes.size() < nAt) {
    strError = "the count table is cut short";
    return false;
  }
  std::vector<uint32_t> counts;
  for (uint32_t i = 0; i < nRows; ++i) counts.push_back(Read<uint32_t>(strBytes, 16 + 4 * i));
  // Values start at a multiple of 8. Three rows end the table at 16 + 12 = 28, so four zero bytes
  // follow up to 32.
  for (; nAt % 8 != 0; ++nAt) {
    if (strBytes[nAt] != '\0') {
      strError = "the padding is not zero";
      return false;
    }
  }
  wave.rows.clear();
  for (uint32_t nCount : counts) {
    // Each row's length is checked before its values are read. On a failure here, the rows already
    // decoded stay in wave, so its content counts only when the result is true.
    if (strBytes.size() < nAt + 8 * static_cast<size_t>(nCount)) {
      strError = "the values are cut short";
      return false;
    }
    std::vector<double> row;
    for (uint32_t i = 0; i < nCount; ++i, nAt += 8) row.push_back(Read<double>(strBytes, nAt));
    wave.rows.push_back(row);
  }
  // The last row must end exactly at the end of the bytes, so a reply with anything left over is
  // rejected too.
  if (nAt != strBytes.size()) {
    strError = "bytes after the last value";
    return false;
  }
  return true;
}
