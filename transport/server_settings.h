// The fault-record server's address and time-out, as FaultRecordSet.ini [General] gives them, and
// the rules that tell whether the address names a server: one place for every request client.
#pragma once
#include <string>

struct CServerSettings {
  std::string strIP = "127.0.0.1";  // IP: a dotted address, a host name or an IPv6 address in brackets
  std::string strPort = "8000";     // Port
  int nTimeoutSeconds = 10;         // Timeout; 0 ends every request at once

  // "IP:Port" exactly as the settings give them.
  std::string Address() const { return strIP + ":" + strPort; }
};

// The three keys of $KXROOT/cfg/FaultRecordSet.ini [General] in one scan of the file, with the
// defaults above for a key that is missing.
CServerSettings ReadServerSettings();

// Timeout as atoi reads it (sign and leading digits, else 0), held to the range of an int; a
// negative one, which would never expire, is the default.
int ServerTimeoutSeconds(const char* pszTimeout);

// The port part of an authority "host:port"; the host may be an IPv6 address in brackets.
std::string AuthorityPort(const std::string& strAuthority);

// A port as a URL carries it: empty (the scheme's own, 80), or a decimal number of 1 to 65535.
bool AuthorityPortUsable(const std::string& strPort);

// True when the address "host:port" names a server: no text that would reach into a URL's other
// parts (a path, a query, a fragment, a user name: "a/b" would connect to "a", "u@h" would send
// "u"), a usable port, and a host that libcurl's URL parser takes.
bool ServerAddressUsable(const std::string& strAddress);

// True when the host of the address is an IPv6 address in brackets.
bool ServerAddressIsIpv6(const std::string& strAddress);
