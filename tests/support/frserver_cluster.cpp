// The servers are children that print their port; HAProxy runs in the foreground (-db) with the
// filled-in template, and its statistics page (CSV) tells when its checks have seen the servers.
#include "frserver_cluster.h"

#include <signal.h>

#include <chrono>
#include <sstream>
#include <thread>

#include <httplib.h>

#include "file_text.h"
#include "loopback_socket.h"

namespace {

// Bounds both the wait for all servers to come up and the wait for one to go down.
constexpr auto kStartBound = std::chrono::seconds(20);
constexpr auto kPollStep = std::chrono::milliseconds(50);

// Two ports of 127.0.0.1 that were free a moment ago, and not the same one: a port freed can be
// handed out again at once, and HAProxy, which binds with SO_REUSEPORT, would then serve its
// two frontends on one port, taking each connection on either.
bool TwoFreePorts(int& nFirst, int& nSecond) {
  // Both sockets stay open until both ports are known, which is what keeps the two numbers
  // different.
  const int fdFirst = BindLoopback(0, false);
  const int fdSecond = fdFirst < 0 ? -1 : BindLoopback(0, false);
  nFirst = fdFirst < 0 ? 0 : BoundPort(fdFirst);
  nSecond = fdSecond < 0 ? 0 : BoundPort(fdSecond);
  for (int fd : {fdFirst, fdSecond}) {
    if (fd >= 0) close(fd);
  }
  return nFirst > 0 && nSecond > 0;
}

void Replace(std::string& strText, const std::string& strKey, const std::string& strValue) {
  const size_t nAt = strText.find(strKey);
  // Replaces the first occurrence only, and a key that is absent leaves the text as it was.
  if (nAt != std::string::npos) strText.replace(nAt, strKey.size(), strValue);
}

// The fields of one CSV line.
std::vector<std::string> Fields(const std::string& strLine) {
  // Empty fields between commas are kept, so "a,,b" gives three fields and the column numbers used
  // by ServerStates stay right.
  std::vector<std::string> fields;
  std::istringstream in(strLine);
  std::string strField;
  while (std::getline(in, strField, ',')) fields.push_back(strField);
  return fields;
}

}  // namespace

CFrServerCluster::CFrServerCluster(std::string strFrServer, std::string strHaproxy, std::string strConfigTemplate,
                                   std::filesystem::path folder)
    : m_strFrServer(std::move(strFrServer)),
      m_strHaproxy(std::move(strHaproxy)),
      m_strTemplate(std::move(strConfigTemplate)),
      m_folder(std::move(folder)) {}

CFrServerCluster::~CFrServerCluster() {
  // The order matters: stopping the proxy ends its output, which makes ReadLine return false and
  // lets the log reader finish. Joining the reader first would wait on a proxy that is still
  // running. The servers go last, so the proxy never sees them disappear.
  m_proxy.Stop();
  if (m_logReader.joinable()) m_logReader.join();
  for (CServer& server : m_servers) server.pProcess->Stop();
}

bool CFrServerCluster::AddServer(const std::vector<std::string>& args, const std::vector<std::string>& launcher) {
  std::vector<std::string> argv = launcher;
  // The launcher's words come before the program, so a wrapper command can start the server. Port
  // 0 lets the system choose a free port, which the server reports in its first line of output.
  argv.insert(argv.end(), {m_strFrServer, "--listen", "127.0.0.1", "--port", "0"});
  argv.insert(argv.end(), args.begin(), args.end());
  CServer server;
  server.pProcess = std::make_unique<CChildProcess>();
  std::string strPort;
  if (!server.pProcess->StartTalking(argv, {}, true) || !server.pProcess->ReadLine(strPort)) {
    m_strError = "frserver " + std::to_string(m_servers.size() + 1) + " reported no port";
    return false;
  }
  // Draining may begin only after the port line has been read, since the drain thread drops
  // whatever it reads.
  server.pProcess->Drain();
  // Text that is not a number gives 0, which makes the result false.
  server.nPort = std::atoi(strPort.c_str());
  const bool bPort = server.nPort > 0;
  m_servers.push_back(std::move(server));
  return bPort;
}

std::string CFrServerCluster::FilledConfig() const {
  std::string strConfig = ReadFileText(m_strTemplate);
  std::string strServers;
  for (size_t i = 0; i < m_servers.size(); ++i) {
    // Servers are named from s1 in the order they were added, so index 0 is s1.
    strServers += "    server s" + std::to_string(i + 1) + " 127.0.0.1:" + std::to_string(m_servers[i].nPort) + "\n";
  }
  Replace(strConfig, "@LISTEN@", "127.0.0.1:" + std::to_string(m_nProxyPort));
  Replace(strConfig, "@STATS@", "127.0.0.1:" + std::to_string(m_nStatsPort));
  // The key includes its line feed because each server line brings its own.
  Replace(strConfig, "@SERVERS@\n", strServers);
  return strConfig;
}

bool CFrServerCluster::StartProxy(const std::vector<std::string>& launcher) {
  const std::filesystem::path config = m_folder / "haproxy.cfg";
  // The ports must be chosen before FilledConfig runs, as it writes them into the text.
  if (!TwoFreePorts(m_nProxyPort, m_nStatsPort) || !WriteFileText(config, FilledConfig())) {
    m_strError = "no free ports or no configuration file for HAProxy";
    return false;
  }
  std::string strCheck;
  // A separate checking run ends by itself and returns HAProxy's complaint as text, which the
  // long-running start below could not do as directly.
  if (RunToEnd({m_strHaproxy, "-c", "-f", config.string()}, {}, strCheck) != 0) {
    m_strError = "HAProxy refuses the configuration: " + strCheck;
    return false;
  }
  std::vector<std::string> argv = launcher;
  argv.insert(argv.end(), {m_strHaproxy, "-db", "-f", config.string()});
  if (!m_proxy.StartTalking(argv, {}, true)) {
    m_strError = "haproxy does not start (scripts/setup installs it)";
    return false;
  }
  // Reading continuously keeps the proxy from blocking on a full pipe. The lock is taken only to
  // store a line, not while waiting for one, so ProxyLog can run at any time.
  m_logReader = std::thread([this] {
    std::string strLine;
    while (m_proxy.ReadLine(strLine)) {
      std::lock_guard<std::mutex> lock(m_logMutex);
      m_proxyLog.push_back(strLine);
    }
  });
  const auto deadline = std::chrono::steady_clock::now() + kStartBound;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::vector<std::string> states = ServerStates();
    // The statistics page may not answer yet, and the list is then empty; comparing the sizes
    // keeps that from passing as all up.
    bool bAllUp = states.size() == m_servers.size();
    for (const std::string& strState : states) bAllUp = bAllUp && strState == "UP";
    if (bAllUp) return true;
    std::this_thread::sleep_for(kPollStep);
  }
  std::string strStates;
  for (const std::string& strState : ServerStates()) strStates += " " + strState;
  m_strError = "HAProxy's checks did not find every server up within 20 s; the states:" + strStates;
  return false;
}

std::vector<std::string> CFrServerCluster::ServerStates() const {
  httplib::Client client("127.0.0.1", m_nStatsPort);
  // Short timeouts keep a single unanswered query from using up the caller's 20 s.
  client.set_connection_timeout(1, 0);
  client.set_read_timeout(2, 0);
  client.set_url_encode(false);  // ";csv" as it is
  auto res = client.Get("/stats;csv");
  std::vector<std::string> states;
  if (!res || res->status != 200) return states;
  std::istringstream lines(res->body);
  std::string strLine;
  // "# pxname,svname,...": column 17 is the status, 36 the last check's status, after "* " while
  // the next check is under way.
  while (std::getline(lines, strLine)) {
    const std::vector<std::string> fields = Fields(strLine);
    // Field 36 is read below, so shorter lines are skipped, along with the heading, other proxies
    // and the backend's summary row. What remains is one row per server.
    if (fields.size() < 37 || fields[0] != "frservers" || fields[1] == "BACKEND") continue;
    const std::string& strCheck = fields[36];
    const bool bPassed = strCheck == "L7OK" || strCheck == "* L7OK";
    // A server counts as up only once a check has passed, not by its state at the start.
    states.push_back(fields[17] == "UP" && !bPassed ? "UP (unchecked)" : fields[17]);
  }
  return states;
}

// The entry stays in the list, so the indexes of the other servers do not change.
void CFrServerCluster::StopServer(size_t nIndex) { m_servers[nIndex].pProcess->Stop(); }

bool CFrServerCluster::WaitUntilDown(size_t nIndex) const {
  const auto deadline = std::chrono::steady_clock::now() + kStartBound;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::vector<std::string> states = ServerStates();
    // Matching only the beginning also accepts a state with a counter after it, such as "DOWN
    // 1/2". The index check covers a query that got no answer.
    if (nIndex < states.size() && states[nIndex].rfind("DOWN", 0) == 0) return true;
    std::this_thread::sleep_for(kPollStep);
  }
  return false;
}

std::vector<std::string> CFrServerCluster::ProxyLog(const std::string& strSkip) const {
  // The reader thread may be adding lines, so the matching ones are copied under the lock.
  std::lock_guard<std::mutex> lock(m_logMutex);
  std::vector<std::string> lines;
  for (const std::string& strLine : m_proxyLog) {
    // An empty strSkip needs its own test, because find reports an empty text at position 0 of
    // every line and all of them would be dropped.
    if (strSkip.empty() || strLine.find(strSkip) == std::string::npos) lines.push_back(strLine);
  }
  return lines;
}
