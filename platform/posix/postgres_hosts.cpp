// Splits libpq's host, hostaddr and port lists into entries and joins them again.
#include "platform/posix/postgres_hosts.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

struct COptionsFreer {
  void operator()(PQconninfoOption* pOptions) const { PQconninfoFree(pOptions); }
};

// libpq's list: elements between commas, none escaped.
std::vector<std::string> Split(const char* pszList) {
  std::vector<std::string> items;
  if (pszList == nullptr || *pszList == '\0') return items;
  for (const char* p = pszList;; ++p) {
    const char* pszComma = std::strchr(p, ',');
    if (pszComma == nullptr) {
      items.emplace_back(p);
      return items;
    }
    items.emplace_back(p, pszComma);
    p = pszComma;
  }
}

// Element i of a list that has one element per host, or one for all of them.
std::string ElementFor(const std::vector<std::string>& items, size_t i) {
  if (items.size() == 1) return items[0];
  return i < items.size() ? items[i] : std::string();
}

std::string Joined(const std::vector<CHostEntry>& hosts, size_t nFrom, std::string CHostEntry::*pField) {
  std::string strList;
  for (size_t i = nFrom; i < hosts.size(); ++i) strList += (i > nFrom ? "," : "") + hosts[i].*pField;
  // A list of nothing but commas names nothing; libpq then applies its defaults as it did at first.
  return strList.find_first_not_of(',') == std::string::npos ? std::string() : strList;
}

}  // namespace

std::vector<CHostEntry> HostsOf(pg_conn* pConn) {
  std::unique_ptr<PQconninfoOption, COptionsFreer> pOptions(PQconninfo(pConn));
  std::vector<std::string> names, addresses, ports;
  for (PQconninfoOption* pOption = pOptions.get(); pOption != nullptr && pOption->keyword != nullptr; ++pOption) {
    if (std::strcmp(pOption->keyword, "host") == 0) names = Split(pOption->val);
    if (std::strcmp(pOption->keyword, "hostaddr") == 0) addresses = Split(pOption->val);
    if (std::strcmp(pOption->keyword, "port") == 0) ports = Split(pOption->val);
  }
  size_t nCount = std::max<size_t>(1, std::max(names.size(), addresses.size()));
  std::vector<CHostEntry> hosts(nCount);
  for (size_t i = 0; i < nCount; ++i) {
    hosts[i] = {i < names.size() ? names[i] : "", i < addresses.size() ? addresses[i] : "", ElementFor(ports, i)};
  }
  return hosts;
}

size_t CurrentHost(pg_conn* pConn, const std::vector<CHostEntry>& hosts, size_t nFrom) {
  const char* pszHost = PQhost(pConn);
  const char* pszPort = PQport(pConn);
  for (size_t i = nFrom; i < hosts.size() && pszHost != nullptr; ++i) {
    // libpq names a host by its name, else by its address.
    const std::string& strShown = hosts[i].strHost.empty() ? hosts[i].strAddress : hosts[i].strHost;
    bool bPort = hosts[i].strPort.empty() || (pszPort != nullptr && hosts[i].strPort == pszPort);
    if (strShown == pszHost && bPort) return i;
  }
  return nFrom;
}

CHostLists ListsFrom(const std::vector<CHostEntry>& hosts, size_t nFrom) {
  return {Joined(hosts, nFrom, &CHostEntry::strHost), Joined(hosts, nFrom, &CHostEntry::strAddress),
          Joined(hosts, nFrom, &CHostEntry::strPort)};
}
