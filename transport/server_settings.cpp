// The server's settings and the address rules, shared by the module's and the viewer's requests.
#include "transport/server_settings.h"

#include <curl/curl.h>

#include <climits>
#include <cstdlib>

#include "transport/ini_file.h"

namespace {

// Replaces a negative setting only; a missing key gets the text "10" from ReadServerSettings
// instead, so a new default has to go in both places.
const int kDefaultTimeout = 10;

}  // namespace

CServerSettings ReadServerSettings() {
  CIniFile getIni("FaultRecordSet.ini");
  CServerSettings settings;
  // Each key with the value its own lookup would give.
  INI_KEY keys[3] = {{"IP", "127.0.0.1", {}, false}, {"Port", "8000", {}, false}, {"Timeout", "10", {}, false}};
  getIni.GetStrings("General", keys, 3);
  settings.strIP = keys[0].szValue;
  settings.strPort = keys[1].szValue;
  settings.nTimeoutSeconds = ServerTimeoutSeconds(keys[2].szValue);
  return settings;
}

// Text with no leading number gives 0, which is kept: "abc" gives 0, "30s" gives 30, "-5" gives
// 10.
int ServerTimeoutSeconds(const char* pszTimeout) {
  long nValue = strtol(pszTimeout, nullptr, 10);
  if (nValue > INT_MAX) nValue = INT_MAX;
  if (nValue < 0) nValue = kDefaultTimeout;
  return static_cast<int>(nValue);
}

// A colon inside the brackets belongs to the IPv6 address: "[::1]:8000" gives "8000", "[::1]"
// gives an empty text.
std::string AuthorityPort(const std::string& strAuthority) {
  size_t nColon = strAuthority.rfind(':');
  size_t nBracket = strAuthority.rfind(']');
  if (nColon == std::string::npos || (nBracket != std::string::npos && nBracket > nColon)) {
    return std::string();
  }
  return strAuthority.substr(nColon + 1);
}

bool AuthorityPortUsable(const std::string& strPort) {
  if (strPort.empty()) return true;
  if (strPort.find_first_not_of("0123456789") != std::string::npos) return false;
  // Leading zeros don't count, so "0008000" passes as 8000 while "0" is refused; at most five
  // digits are left, which stoi can't overflow on.
  size_t nFirst = strPort.find_first_not_of('0');
  if (nFirst == std::string::npos || strPort.size() - nFirst > 5) return false;
  return std::stoi(strPort.substr(nFirst)) <= 65535;
}

bool ServerAddressUsable(const std::string& strAddress) {
  // Any of these would end the authority early or set user data before the host, so the URL below
  // could parse and yet name a different host.
  if (strAddress.find_first_of("/?#@") != std::string::npos) return false;
  if (!AuthorityPortUsable(AuthorityPort(strAddress))) return false;
  CURLU* hUrl = curl_url();
  if (hUrl == nullptr) return false;
  bool bUsable = curl_url_set(hUrl, CURLUPART_URL, ("http://" + strAddress + "/").c_str(), 0) == CURLUE_OK;
  char* pszHost = nullptr;
  bUsable = bUsable && curl_url_get(hUrl, CURLUPART_HOST, &pszHost, 0) == CURLUE_OK;
  // Still null when the URL was refused, which curl_free accepts.
  curl_free(pszHost);
  curl_url_cleanup(hUrl);
  return bUsable;
}

bool ServerAddressIsIpv6(const std::string& strAddress) { return !strAddress.empty() && strAddress[0] == '['; }
