// Connecting to PostgreSQL through libpq's non-blocking calls, each host's attempt bounded in time.
#include "platform/posix/postgres_connect.h"

#include <libpq-fe.h>
#include <poll.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/posix/postgres_hosts.h"

void CPgConnectionCloser::operator()(pg_conn* pConn) const { PQfinish(pConn); }

// Waits until the connection's socket is ready for reading (or writing); false when the
// deadline passes first or the socket is gone.
bool WaitForPgSocket(PGconn* pConn, bool bForWriting, CPgClock::time_point deadline) {
  for (;;) {
    int fd = PQsocket(pConn);
    if (fd < 0) return false;
    auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - CPgClock::now()).count();
    if (remaining <= 0) return false;
    pollfd waited = {fd, static_cast<short>(bForWriting ? POLLOUT : POLLIN), 0};
    int nReady = poll(&waited, 1, static_cast<int>(remaining));
    if (nReady > 0) return true;
    if (nReady < 0 && errno != EINTR) return false;
  }
}

namespace {

struct COptionsFreer {
  void operator()(PQconninfoOption* pOptions) const { PQconninfoFree(pOptions); }
};

// The keywords and values libpq connects with: those of the connection string, then the server's
// statement bound, the read-only default and UTF-8 for every text, which the string cannot
// override. (libpq leaves connect_timeout to the caller when it connects without blocking;
// Connect keeps it for each host.)
class CConnectParams {
 public:
  // Every value of the string goes into mask too.
  bool Parse(const CModelDbSettings& settings, bool bReadOnly, CValueMask& mask, std::string& strError) {
    char* pszParseError = nullptr;
    std::unique_ptr<PQconninfoOption, COptionsFreer> pOptions(
        PQconninfoParse(settings.strConnection.c_str(), &pszParseError));
    if (pOptions == nullptr) {
      // libpq's message may quote the string, and with it a password: say only where to look.
      PQfreemem(pszParseError);
      strError = "the Connection setting is not a connection string libpq can read";
      return false;
    }
    std::string strOptions;
    for (PQconninfoOption* pOption = pOptions.get(); pOption->keyword != nullptr; ++pOption) {
      if (pOption->val == nullptr) continue;
      std::string strKeyword = pOption->keyword;
      mask.Add(strKeyword, pOption->val);
      if (strKeyword == "password") {
        strError = "the Connection setting holds a password; give it in the password file (PGPASSFILE) instead";
        return false;
      }
      if (strKeyword == "sslpassword") {
        strError = "the Connection setting holds a password (sslpassword); give it in a service file instead";
        return false;
      }
      if (strKeyword == "options") {
        strOptions = pOption->val;
      } else if (strKeyword != "client_encoding") {
        Set(strKeyword, pOption->val);
      }
    }
    PassOverAnUnreadablePassFile();
    // The plug-in's settings take the place of libpq's options, so PGOPTIONS fills them as libpq
    // would. (A service file's options cannot be seen before connecting; they give way.)
    const char* pszEnvOptions = std::getenv("PGOPTIONS");
    if (strOptions.empty() && pszEnvOptions != nullptr) strOptions = pszEnvOptions;
    // Startup parameters are applied after the options, so client_encoding beats one in them.
    Set("options", strOptions + (strOptions.empty() ? "" : " ") +
                       (bReadOnly ? "-c default_transaction_read_only=on " : "") +
                       "-c statement_timeout=" + std::to_string(settings.nStatementTimeoutMs));
    Set("client_encoding", "UTF8");
    Set("fallback_application_name", "faultrecord");
    return true;
  }
  // Sets a keyword's value, in place of the one it had.
  void Set(const std::string& strKeyword, const std::string& strValue) {
    for (size_t i = 0; i < m_keywords.size(); ++i) {
      if (m_keywords[i] == strKeyword) {
        m_values[i] = strValue;
        return;
      }
    }
    m_keywords.push_back(strKeyword);
    m_values.push_back(strValue);
  }
  // Why libpq reads no password file, empty when it may read one; for the message of a failure.
  const std::string& PassFileNote() const { return m_strPassFileNote; }
  const char* const* Keywords() {
    Terminate();
    return m_keywordPointers.data();
  }
  const char* const* Values() {
    Terminate();
    return m_valuePointers.data();
  }

 private:
  // libpq does not read a password file that others may read, or one that is not a plain file, and
  // says so on standard error with the file's name. It is pointed at a path that names nothing
  // instead (a path under a device), which it passes over without a word, and the reason is kept.
  void PassOverAnUnreadablePassFile() {
    std::string strKeyword = "passfile";
    std::string strPath = ValueOf(strKeyword);
    if (strPath.empty()) {
      const char* pszEnv = std::getenv("PGPASSFILE");
      strKeyword = "PGPASSFILE";
      strPath = pszEnv != nullptr ? pszEnv : "";
    }
    struct stat status;
    if (strPath.empty() || stat(strPath.c_str(), &status) != 0) return;
    if (S_ISREG(status.st_mode) && (status.st_mode & (S_IRWXG | S_IRWXO)) == 0) return;
    Set("passfile", "/dev/null/.");
    m_strPassFileNote = " (the password file (" + strKeyword +
                        ") is not read: it is not a plain file, or others than its owner may use it)";
  }
  std::string ValueOf(const std::string& strKeyword) const {
    for (size_t i = 0; i < m_keywords.size(); ++i) {
      if (m_keywords[i] == strKeyword) return m_values[i];
    }
    return std::string();
  }
  void Terminate() {
    m_keywordPointers.clear();
    m_valuePointers.clear();
    for (size_t i = 0; i < m_keywords.size(); ++i) {
      m_keywordPointers.push_back(m_keywords[i].c_str());
      m_valuePointers.push_back(m_values[i].c_str());
    }
    m_keywordPointers.push_back(nullptr);
    m_valuePointers.push_back(nullptr);
  }
  std::vector<std::string> m_keywords, m_values;
  std::vector<const char*> m_keywordPointers, m_valuePointers;
  std::string m_strPassFileNote;
};

// Messages from the server while connected (notices, warnings) are not the plug-in's to show.
void IgnoreNotice(void*, const char*) {}

enum class EConnectOutcome { kMade, kFailed, kSilent };

// Takes the started connection through libpq's steps until it is made or fails, or the host it
// tries lets its bound pass; libpq moves on to the next host by itself only when one fails.
// nSilent receives the index of the host that let its bound pass.
EConnectOutcome FinishConnecting(PGconn* pConn, const std::vector<CHostEntry>& hosts, int nTimeoutMs, size_t& nSilent) {
  size_t nHost = CurrentHost(pConn, hosts, 0);
  CPgClock::time_point deadline = CPgClock::now() + std::chrono::milliseconds(nTimeoutMs);
  PostgresPollingStatusType status = PGRES_POLLING_WRITING;
  for (;;) {
    if (status == PGRES_POLLING_OK) return EConnectOutcome::kMade;
    if (status == PGRES_POLLING_FAILED) return EConnectOutcome::kFailed;
    size_t nNow = CurrentHost(pConn, hosts, nHost);
    if (nNow != nHost) {
      nHost = nNow;
      deadline = CPgClock::now() + std::chrono::milliseconds(nTimeoutMs);
    }
    if (!WaitForPgSocket(pConn, status == PGRES_POLLING_WRITING, deadline)) {
      nSilent = nHost;
      return EConnectOutcome::kSilent;
    }
    status = PQconnectPoll(pConn);
  }
}

}  // namespace

// Connects to the first host of the settings that answers, each host within the connect bound.
CPgConnection ConnectToPostgres(const CModelDbSettings& settings, const std::string& strDatabase, bool bReadOnly,
                                CValueMask& mask, std::string& strError) {
  CConnectParams params;
  if (!params.Parse(settings, bReadOnly, mask, strError)) return nullptr;
  mask.AddEnvironment();
  const std::string strLate = "connect timeout: no connection within " +
                              std::to_string(settings.nConnectTimeoutMs / 1000) + " s (ConnectTimeout)";
  for (bool bFirst = true;; bFirst = false) {
    CPgConnection pConn(PQconnectStartParams(params.Keywords(), params.Values(), 0));
    if (pConn == nullptr) {
      strError = "out of memory while connecting";
      return nullptr;
    }
    mask.AddConnection(pConn.get());
    if (PQstatus(pConn.get()) == CONNECTION_BAD) {
      strError = "cannot connect: " + mask.Masked(PQerrorMessage(pConn.get())) + params.PassFileNote();
      return nullptr;
    }
    const char* pszConnected = PQdb(pConn.get());
    if (bFirst && !strDatabase.empty() &&
        (pszConnected == nullptr || strcasecmp(pszConnected, strDatabase.c_str()) != 0)) {
      // The name may be anything (a whole connection string with a password): it is not said.
      strError = "statement refused: it names the database " + strDatabase +
                 ", the connection another one (dbname, PGDATABASE, a service or else the user name)";
      return nullptr;
    }
    PQsetNoticeProcessor(pConn.get(), IgnoreNotice, nullptr);
    std::vector<CHostEntry> hosts = HostsOf(pConn.get());
    size_t nSilent = 0;
    switch (FinishConnecting(pConn.get(), hosts, settings.nConnectTimeoutMs, nSilent)) {
      case EConnectOutcome::kMade:
        return pConn;
      case EConnectOutcome::kFailed:
        strError = "cannot connect: " + mask.Masked(PQerrorMessage(pConn.get())) + params.PassFileNote();
        return nullptr;
      case EConnectOutcome::kSilent:
        break;
    }
    // libpq cannot be told to give up one host, so the hosts after the silent one get a new start.
    if (nSilent + 1 >= hosts.size()) {
      strError = strLate;
      return nullptr;
    }
    CHostLists rest = ListsFrom(hosts, nSilent + 1);
    params.Set("host", rest.strHosts);
    params.Set("hostaddr", rest.strAddresses);
    params.Set("port", rest.strPorts);
  }
}
