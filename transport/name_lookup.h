// A host name lookup that runs inside the request client's polls: no thread, bounded by the wait.
#pragma once
#include <curl/curl.h>

#include <string>
#include <vector>

// The environment variable that replaces the name servers of the system's configuration with a
// list of its own ("address:port", comma-separated). Only tests set it, to point lookups at a
// name server of their own on the loopback address.
extern const char kNameServersVariable[];

// True when pszHost is a numeric address (a.b.c.d, or an IPv6 address in brackets), which needs
// no lookup.
bool IsNumericHost(const char* pszHost);

// Looks up the IPv4 address of one host name through c-ares: the hosts file first, then the name
// servers. Everything it opens is closed when the object goes, a lookup still under way included.
class CNameLookup {
 public:
  enum class State { kRunning, kFound, kFailed };

  CNameLookup() = default;
  ~CNameLookup();
  CNameLookup(const CNameLookup&) = delete;
  CNameLookup& operator=(const CNameLookup&) = delete;

  // Starts the lookup of strHost; false (and kFailed) when it cannot be started.
  bool Start(const std::string& strHost);

  // Adds the sockets the lookup waits on to fds, and lowers *pnMilliseconds to the time its next
  // retry is due.
  void AddWaits(std::vector<curl_waitfd>& fds, int* pnMilliseconds) const;

  // Does the work that the poll found for the lookup's sockets, and any retry that is due.
  void Continue(const std::vector<curl_waitfd>& fds);

  State GetState() const { return m_eState; }
  // The first address found, as numeric text; empty unless kFound.
  const std::string& Address() const { return m_strAddress; }

 private:
  static void OnAnswer(void* pThis, int nStatus, int nTimeouts, struct ares_addrinfo* pResult);

  struct ares_channeldata* m_hChannel = nullptr;
  State m_eState = State::kFailed;
  std::string m_strAddress;
};
