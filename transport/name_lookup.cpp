// CNameLookup on c-ares, driven by the request client's own polls.
#include "transport/name_lookup.h"

#include <ares.h>

#include <cstdlib>

#include "platform/socket_address.h"

const char kNameServersVariable[] = "FR_NAME_SERVERS";

namespace {

// c-ares's one-time set-up; thread-safe through the static's guarded initialisation.
bool AresReady() {
  static const bool bReady = ares_library_init(ARES_LIB_INIT_ALL) == ARES_SUCCESS;
  return bReady;
}

// A channel that reads the system's resolver configuration, looks in the hosts file before it
// asks a name server (so that localhost and the hosts file work), and takes the name servers of
// kNameServersVariable when that is set.
ares_channel OpenChannel() {
  if (!AresReady()) return nullptr;
  ares_options options = {};
  char szLookups[] = "fb";
  options.lookups = szLookups;
  ares_channel hChannel = nullptr;
  if (ares_init_options(&hChannel, &options, ARES_OPT_LOOKUPS) != ARES_SUCCESS) return nullptr;
  const char* pszServers = getenv(kNameServersVariable);
  if (pszServers != nullptr && pszServers[0] != '\0' &&
      ares_set_servers_ports_csv(hChannel, pszServers) != ARES_SUCCESS) {
    ares_destroy(hChannel);
    return nullptr;
  }
  return hChannel;
}

}  // namespace

bool IsNumericHost(const char* pszHost) {
  if (pszHost[0] == '[') return true;  // the URL form of an IPv6 address
  unsigned char address[4];
  return ares_inet_pton(SocketFamilyIPv4(), pszHost, address) == 1;
}

CNameLookup::~CNameLookup() {
  // Ends a lookup still under way; its answer comes back here as ARES_EDESTRUCTION.
  if (m_hChannel != nullptr) ares_destroy(m_hChannel);
}

bool CNameLookup::Start(const std::string& strHost) {
  m_hChannel = OpenChannel();
  if (m_hChannel == nullptr) return false;
  m_eState = State::kRunning;
  ares_addrinfo_hints hints = {};
  hints.ai_family = SocketFamilyIPv4();
  ares_getaddrinfo(m_hChannel, strHost.c_str(), nullptr, &hints, &CNameLookup::OnAnswer, this);
  return m_eState != State::kFailed;
}

void CNameLookup::OnAnswer(void* pThis, int nStatus, int /*nTimeouts*/, struct ares_addrinfo* pResult) {
  CNameLookup* pLookup = static_cast<CNameLookup*>(pThis);
  pLookup->m_eState = State::kFailed;
  if (nStatus == ARES_SUCCESS && pResult != nullptr) {
    for (ares_addrinfo_node* pNode = pResult->nodes; pNode != nullptr; pNode = pNode->ai_next) {
      char szAddress[64];
      if (NumericHostText(pNode->ai_addr, pNode->ai_addrlen, szAddress, sizeof(szAddress))) {
        pLookup->m_strAddress = szAddress;
        pLookup->m_eState = State::kFound;
        break;
      }
    }
  }
  if (pResult != nullptr) ares_freeaddrinfo(pResult);
}

void CNameLookup::AddWaits(std::vector<curl_waitfd>& fds, int* pnMilliseconds) const {
  if (m_eState != State::kRunning) return;
  ares_socket_t sockets[ARES_GETSOCK_MAXNUM];
  int nBits = ares_getsock(m_hChannel, sockets, ARES_GETSOCK_MAXNUM);
  for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
    short nEvents = 0;
    if (ARES_GETSOCK_READABLE(nBits, i)) nEvents |= CURL_WAIT_POLLIN;
    if (ARES_GETSOCK_WRITABLE(nBits, i)) nEvents |= CURL_WAIT_POLLOUT;
    if (nEvents != 0) fds.push_back(curl_waitfd{sockets[i], nEvents, 0});
  }
  timeval maxWait = {*pnMilliseconds / 1000, (*pnMilliseconds % 1000) * 1000};
  timeval wait = {};
  if (const timeval* pWait = ares_timeout(m_hChannel, &maxWait, &wait)) {
    // Rounded up, so that the retry is due when the poll returns.
    int nMilliseconds = static_cast<int>(pWait->tv_sec * 1000 + (pWait->tv_usec + 999) / 1000);
    if (nMilliseconds < *pnMilliseconds) *pnMilliseconds = nMilliseconds;
  }
}

void CNameLookup::Continue(const std::vector<curl_waitfd>& fds) {
  if (m_eState != State::kRunning) return;
  for (const curl_waitfd& fd : fds) {
    if (fd.revents == 0) continue;
    bool bRead = (fd.revents & (CURL_WAIT_POLLIN | CURL_WAIT_POLLPRI)) != 0;
    bool bWrite = (fd.revents & CURL_WAIT_POLLOUT) != 0;
    // An error or a hang-up shows as readable, so that c-ares reads it and sees the failure.
    if (!bRead && !bWrite) bRead = true;
    ares_process_fd(m_hChannel, bRead ? fd.fd : ARES_SOCKET_BAD, bWrite ? fd.fd : ARES_SOCKET_BAD);
    if (m_eState != State::kRunning) return;
  }
  // Retries and give-ups that have fallen due.
  ares_process_fd(m_hChannel, ARES_SOCKET_BAD, ARES_SOCKET_BAD);
}
