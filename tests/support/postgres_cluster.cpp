// Runs initdb and postgres as child processes, reads the server's log, and talks to it with libpq.
#include "postgres_cluster.h"

#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <utility>

#include "loopback_socket.h"

namespace fs = std::filesystem;

namespace {

// Creates a PostgreSQL cluster in a temporary folder, runs its server as a child process and
// prepares a database and a reader role in it. The constructor goes through initdb, a start on a
// free port and the SQL setup; an empty m_strError at its end means that all of it worked. A
// thread running ReadLog collects the server's output and, under m_mutex, tells the waiting Start
// when this line appears or the log ends. Administration goes over a Unix socket without a
// password, the reader over TCP with one.
const char kReadyLine[] = "database system is ready to accept connections";
// Bound of a cluster's creation and start on a loaded machine; never reached when all is well.
const std::chrono::seconds kStartBound(120);

// The user the server runs as: initdb and postgres refuse to run as root.
struct CServerUser {
  // While false, uid and gid have no meaning and the child keeps the user of this process.
  bool bSwitch = false;
  uid_t uid = 0;
  gid_t gid = 0;
};

CServerUser ServerUser() {
  CServerUser user;
  if (geteuid() != 0) return user;
  const passwd* pUser = getpwnam("nobody");
  // Without this user no switch takes place, and initdb then refuses to run as root.
  if (pUser == nullptr) return user;
  user.bSwitch = true;
  user.uid = pUser->pw_uid;
  user.gid = pUser->pw_gid;
  return user;
}

std::string Binary(const char* pszName) { return std::string(FR_PG_BINDIR) + "/" + pszName; }

// The pointers lead into texts, which must outlive them unchanged; the null at the end is what
// execve needs to find the end.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& str : texts) pointers.push_back(&str[0]);
  pointers.push_back(nullptr);
  return pointers;
}

// Starts argv as the server user in folder strDir with output into fdOut; the child gets
// SIGQUIT (the server's immediate shutdown) when this process dies. -1 when it cannot start.
pid_t Spawn(std::vector<std::string> argv, const std::string& strDir, int fdOut) {
  CServerUser user = ServerUser();
  // The child gets just these variables and nothing from the test's own environment.
  std::vector<std::string> env = {"LC_ALL=C", "PATH=/usr/bin:/bin", "TZ=UTC"};
  std::vector<char*> argvPointers = Pointers(argv);
  std::vector<char*> envPointers = Pointers(env);
  // Taken before the fork, for the child to compare with its parent later.
  pid_t parent = getpid();
  pid_t pid = fork();
  // The parent leaves here, with the child's id or with -1 from a failed fork.
  if (pid != 0) return pid;
  // Only calls that are safe between fork and exec from here on.
  if (fdOut >= 0) {
    dup2(fdOut, 1);
    dup2(fdOut, 2);
  }
  int fdNull = open("/dev/null", O_RDONLY);
  if (fdNull >= 0) dup2(fdNull, 0);
  // The order counts: once setuid has given up root, the groups could no longer be changed.
  if (user.bSwitch && (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0)) _exit(126);
  // After the change of user, which clears it.
  prctl(PR_SET_PDEATHSIG, SIGQUIT);
  // If the parent died before prctl took effect, no signal would come any more; a changed parent
  // id shows that case.
  if (getppid() != parent) _exit(125);
  // Relative names in argv, such as "data", are resolved from this folder. The exit codes 124 to
  // 127 tell which step failed.
  if (chdir(strDir.c_str()) != 0) _exit(124);
  execve(argvPointers[0], argvPointers.data(), envPointers.data());
  _exit(127);
}

// Runs argv to its end; its output goes into strOutput. True when it exits with 0.
bool RunToEnd(const std::vector<std::string>& argv, const std::string& strDir, std::string& strOutput) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  pid_t pid = Spawn(argv, strDir, fds[1]);
  // The child now holds the only write end, so the loop below ends when the child does; after a
  // failed Spawn it ends at once.
  close(fds[1]);
  char buf[4096];
  // The output is read to its end before waitpid, because a child facing a full pipe would not
  // exit.
  for (ssize_t n; (n = read(fds[0], buf, sizeof(buf))) != 0;) {
    if (n > 0) strOutput.append(buf, static_cast<size_t>(n));
    else if (errno != EINTR) break;
  }
  close(fds[0]);
  int nStatus = 0;
  if (pid < 0 || waitpid(pid, &nStatus, 0) != pid) return false;
  return WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
}

// Does nothing and reports success when no switch of user is needed, as the files then already
// belong to the right user.
bool GiveToServerUser(const fs::path& path) {
  CServerUser user = ServerUser();
  return !user.bSwitch || chown(path.c_str(), user.uid, user.gid) == 0;
}

std::string RandomPassword() {
  std::random_device device;
  std::string strPassword = "pw-";
  const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // sizeof counts the closing zero byte, so the remainder runs from 0 to 61 over the 62
  // characters. None of them is a quote, colon or backslash, so the password needs no escaping in
  // SQL or in a password file.
  for (int i = 0; i < 20; ++i) strPassword += kLetters[device() % (sizeof(kLetters) - 1)];
  return strPassword;
}

// A free port of 127.0.0.1 at the time of asking.
int FreePort() {
  int fd = BindLoopback(0, false);
  // When no port can be had this is 0, which postgres rejects as a setting; the constructor then
  // tries again.
  int nPort = fd >= 0 ? BoundPort(fd) : 0;
  if (fd >= 0) close(fd);
  return nPort;
}

}  // namespace

CPostgresCluster::CPostgresCluster() {
  m_strReaderPassword = RandomPassword();
  if (m_folder.Path().empty()) {
    m_strError = "no temporary folder";
    return;
  }
  if (!InitCluster()) return;
  // A port taken between asking and binding makes the server fail: another port then.
  for (int nTry = 0; nTry < 5; ++nTry) {
    // The port is kept in m_nPort, from which Start and the connection strings take it; a later
    // restart uses the same one.
    m_nPort = FreePort();
    if (Start()) break;
  }
  // A successful Start clears the error of the tries before it, so text left here means that all
  // five failed.
  if (m_strError.empty()) PrepareDatabase();
}

CPostgresCluster::~CPostgresCluster() { Stop(); }

bool CPostgresCluster::InitCluster() {
  if (access(Binary("initdb").c_str(), X_OK) != 0 || access(Binary("postgres").c_str(), X_OK) != 0) {
    m_strError = "no PostgreSQL server binaries in " FR_PG_BINDIR " (scripts/setup installs postgresql)";
    return false;
  }
  // The server user must reach the folder; the test's own files stay outside it.
  if (chmod(m_folder.Path().c_str(), 0755) != 0 || !GiveToServerUser(m_folder.Path())) {
    m_strError = "cannot hand " + m_folder.Path().string() + " to the server's user";
    return false;
  }
  std::string strOutput;
  // The "local" rule lets kxadmin in over the socket without a password, while TCP connections
  // must prove theirs with SCRAM. "-N" skips waiting for the disk.
  if (!RunToEnd({Binary("initdb"), "-D", "data", "-U", "kxadmin", "--auth-local=trust", "--auth-host=scram-sha-256",
                 "-E", "UTF8", "--locale=C", "-N"},
                m_folder.Path().string(), strOutput)) {
    m_strError = "initdb failed: " + strOutput;
    return false;
  }
  // This process makes the folder, so it must be handed over before the server can put its socket
  // there.
  fs::create_directories(m_folder.Path() / "sock");
  GiveToServerUser(m_folder.Path() / "sock");
  return true;
}

bool CPostgresCluster::Start() {
  // A server already started is left as it is.
  if (m_pid > 0) return true;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    m_strError = "no pipe";
    return false;
  }
  {
    // After a restart both flags still hold the values of the last run; unless they are reset
    // before Spawn, the wait below would return at once.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bReady = false;
    m_bLogEnded = false;
  }
  const std::string strPort = std::to_string(m_nPort);
  // The settings from fsync to full_page_writes give up crash protection for speed. The log
  // settings record connections and statements, and the prefix names user and database: a line of
  // the reader's session starts with "kxreader@kxmodel ".
  std::vector<std::string> argv = {Binary("postgres"),
                                   "-D",
                                   "data",
                                   "-c",
                                   "listen_addresses=127.0.0.1",
                                   "-c",
                                   "port=" + strPort,
                                   "-c",
                                   "unix_socket_directories=" + (m_folder.Path() / "sock").string(),
                                   "-c",
                                   "fsync=off",
                                   "-c",
                                   "synchronous_commit=off",
                                   "-c",
                                   "full_page_writes=off",
                                   "-c",
                                   "shared_buffers=16MB",
                                   "-c",
                                   "max_connections=120",
                                   "-c",
                                   "huge_pages=off",
                                   "-c",
                                   "logging_collector=off",
                                   "-c",
                                   "log_connections=on",
                                   "-c",
                                   "log_disconnections=on",
                                   "-c",
                                   "log_statement=all",
                                   "-c",
                                   "log_line_prefix=%u@%d "};
  // Added last, because for a setting given twice postgres takes the later value.
  argv.insert(argv.end(), m_extraSettings.begin(), m_extraSettings.end());
  m_pid = Spawn(argv, m_folder.Path().string(), fds[1]);
  // Only the server's side may keep the write end, or ReadLog would wait on after the server is
  // gone.
  close(fds[1]);
  if (m_pid < 0) {
    close(fds[0]);
    m_strError = "postgres did not start";
    return false;
  }
  // From here the thread owns fds[0] and closes it itself.
  m_logReader = std::thread(&CPostgresCluster::ReadLog, this, fds[0]);
  std::unique_lock<std::mutex> lock(m_mutex);
  // False only when the 120 seconds pass with neither flag set; the end of the log wakes the wait
  // early when the server fails to start.
  bool bSettled = m_changed.wait_for(lock, kStartBound, [this] { return m_bReady || m_bLogEnded; });
  if (m_bReady) {
    m_strError.clear();
    return true;
  }
  std::string strLog;
  // Start does not empty m_logLines, so after a retry the text also holds the lines of earlier
  // tries.
  for (const std::string& strLine : m_logLines) strLog += strLine + "\n";
  // Stop joins the log thread, which needs this mutex to finish; calling it with the lock held
  // would hang.
  lock.unlock();
  m_strError = std::string(bSettled ? "postgres ended: " : "postgres not ready in time: ") + strLog;
  Stop();
  return false;
}

bool CPostgresCluster::Stop() {
  if (m_pid <= 0) return true;
  kill(m_pid, SIGINT);  // fast shutdown: sessions are ended, nothing is waited for
  int nStatus = 0;
  // True only for an exit with 0; an end by a signal or with another code counts as failure.
  bool bOk = waitpid(m_pid, &nStatus, 0) == m_pid && WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
  m_pid = -1;
  // The thread ends once the server's side of the pipe is closed. It must be joined before Start
  // assigns a new one to m_logReader.
  if (m_logReader.joinable()) m_logReader.join();
  return bOk;
}

bool CPostgresCluster::EnableTls(const std::string& strCertFile, const std::string& strKeyFile) {
  std::error_code ec;
  for (const auto& [source, name] : {std::pair(strCertFile, "server.crt"), std::pair(strKeyFile, "server.key")}) {
    fs::path target = m_folder.Path() / "data" / name;
    // The server refuses a key that others may read.
    if (!fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec) || !GiveToServerUser(target) ||
        chmod(target.c_str(), 0600) != 0) {
      m_strError = "cannot put " + source + " into the cluster";
      return false;
    }
  }
  // The names are relative to the data folder, where the loop put the files. The settings stay for
  // later starts too.
  m_extraSettings = {"-c", "ssl=on", "-c", "ssl_cert_file=server.crt", "-c", "ssl_key_file=server.key"};
  // The server reads its arguments only at its start, hence the restart; it does not happen if the
  // stop fails.
  return Stop() && Start();
}

void CPostgresCluster::ReadLog(int fdLog) {
  // Holds the start of a line whose rest has not arrived: from "a\nb", "a" is stored and "b"
  // waits. The ready text is looked for in whole lines, so one split over two reads is still
  // found.
  std::string strPending;
  char buf[4096];
  for (;;) {
    ssize_t n = read(fdLog, buf, sizeof(buf));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    strPending.append(buf, static_cast<size_t>(n));
    std::lock_guard<std::mutex> lock(m_mutex);
    for (size_t nEnd; (nEnd = strPending.find('\n')) != std::string::npos; strPending.erase(0, nEnd + 1)) {
      m_logLines.push_back(strPending.substr(0, nEnd));
      if (m_logLines.back().find(kReadyLine) != std::string::npos) m_bReady = true;
    }
    m_changed.notify_all();
  }
  close(fdLog);
  std::lock_guard<std::mutex> lock(m_mutex);
  // Set after the last lines are stored, so that Start has them for its error text.
  m_bLogEnded = true;
  m_changed.notify_all();
}

bool CPostgresCluster::PrepareDatabase() {
  // The password is set where the statement log does not see it.
  std::string strError = Exec("postgres", "SET log_statement = 'none'; CREATE ROLE kxreader LOGIN PASSWORD '" +
                                              m_strReaderPassword + "'");
  // The role has to exist first, because the grants made there name kxreader.
  if (strError.empty()) strError = MakeModelDatabase("UTF8");
  if (!strError.empty()) m_strError = "preparing the database failed: " + strError;
  return strError.empty();
}

std::string CPostgresCluster::MakeModelDatabase(const std::string& strEncoding) {
  // DROP and CREATE DATABASE refuse to run inside the transaction of a multi-statement text.
  std::string strError = Exec("postgres", "DROP DATABASE IF EXISTS kxmodel");
  if (strError.empty()) {
    // template0 allows an encoding other than the cluster's own, and the C locale goes with any
    // encoding.
    strError = Exec("postgres", "CREATE DATABASE kxmodel TEMPLATE template0 LC_COLLATE 'C' LC_CTYPE 'C' ENCODING '" +
                                    strEncoding + "'");
  }
  if (strError.empty()) {
    // The default privileges cover tables that kxadmin creates later in dbo, so kxreader can read
    // them without a grant for each.
    strError = Exec("kxmodel",
                    "CREATE SCHEMA dbo; GRANT USAGE ON SCHEMA dbo TO kxreader; "
                    "ALTER DEFAULT PRIVILEGES IN SCHEMA dbo GRANT SELECT ON TABLES TO kxreader");
  }
  return strError;
}

CPostgresCluster::CSession::CSession(const std::string& strConnection) : m_pConn(PQconnectdb(strConnection.c_str())) {
  // The tests' texts are UTF-8, whatever the database's encoding and PGCLIENTENCODING.
  PQsetClientEncoding(m_pConn, "UTF8");
}

CPostgresCluster::CSession::~CSession() { PQfinish(m_pConn); }

std::string CPostgresCluster::CSession::Exec(const std::string& strSql,
                                             const std::vector<std::optional<std::string>>& params) const {
  // A failed connection is not reported by the constructor; it shows here, as the error of the
  // first statement.
  if (PQstatus(m_pConn) != CONNECTION_OK) return PQerrorMessage(m_pConn);
  std::vector<const char*> values;
  // An empty optional becomes a null pointer, which libpq sends as SQL NULL; an empty string stays
  // an empty string.
  for (const auto& param : params) values.push_back(param ? param->c_str() : nullptr);
  // Without parameters the text may hold several statements, run as one transaction; PQexecParams
  // accepts a single statement.
  PGresult* pResult = params.empty() ? PQexec(m_pConn, strSql.c_str())
                                     : PQexecParams(m_pConn, strSql.c_str(), static_cast<int>(values.size()), nullptr,
                                                    values.data(), nullptr, nullptr, 0);
  ExecStatusType status = PQresultStatus(pResult);
  std::string strError;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    // Without a result (a statement libpq refuses to send) the reason is the connection's.
    strError = pResult != nullptr ? PQresultErrorMessage(pResult) : PQerrorMessage(m_pConn);
    if (strError.empty()) strError = "the statement failed";
  }
  PQclear(pResult);
  // Empty means success; rows a query returns are dropped.
  return strError;
}

std::unique_ptr<CPostgresCluster::CSession> CPostgresCluster::OpenSession(const std::string& strDatabase) const {
  return std::make_unique<CSession>(AdminConnection(strDatabase));
}

std::string CPostgresCluster::Exec(const std::string& strDatabase, const std::string& strSql,
                                   const std::vector<std::optional<std::string>>& params) const {
  // The session lasts for this one call, so a SET or a temporary table is gone afterwards; use
  // OpenSession to keep it.
  return OpenSession(strDatabase)->Exec(strSql, params);
}

std::string CPostgresCluster::AdminConnection(const std::string& strDatabase) const {
  // A host that is a path makes libpq use the socket in that folder, and the port is part of the
  // socket's file name. Notices, such as the one for dropping a database that does not exist, are
  // held back.
  return "host=" + (m_folder.Path() / "sock").string() + " port=" + std::to_string(m_nPort) +
         " user=kxadmin options='-c client_min_messages=warning' dbname=" + strDatabase;
}

std::string CPostgresCluster::ReaderConnection(const std::string& strDatabase) const {
  // Carries no password: libpq has to get it elsewhere, for example from the file of
  // WritePassFile.
  return "host=127.0.0.1 port=" + std::to_string(m_nPort) + " user=kxreader dbname=" + strDatabase;
}

bool CPostgresCluster::WritePassFile(const std::string& strPath, const std::string& strPassword) const {
  {
    std::ofstream file(strPath, std::ios::trunc);
    // The fields are host, port, database, user and password, with "*" for any database. Host and
    // user must match those in ReaderConnection.
    file << "127.0.0.1:" << m_nPort << ":*:kxreader:" << strPassword << "\n";
    if (!file) return false;
  }
  // libpq ignores a password file that group or others can access.
  return chmod(strPath.c_str(), 0600) == 0;
}

std::vector<std::string> CPostgresCluster::LogLines() const {
  // Returns a copy made under the lock, since the log thread may be adding lines meanwhile.
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_logLines;
}
