// frserver as a process under many concurrent clients, each using the module's request client:
// every answer is the one the server gives without load, and the server reports no error.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <json/json.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/client_load.h"
#include "support/quiet_stdout.h"
#include "support/recording_requests.h"
#include "support/temp_root.h"
#include "transport/http_client.h"

namespace fs = std::filesystem;

namespace {

// Each test starts frserver on a freshly written sample set and puts the port it printed into the
// configuration, which therefore has to wait for the server. The requests are then built and sent
// once, one after another, and those replies become the references. Only then do the client
// threads replay the same requests and compare each reply with its reference as text. The
// references' content is checked after the load, and the server is stopped before its error log is
// read.
const int kClients = 32;
// With kClients this makes 32 x 25 = 800 compared replies, the total the test expects at the end.
const int kRequestsEach = 25;

// frserver as a child process on a free port, its standard error kept in a file.
class CServerProcess {
 public:
  // When the pipe or the fork fails, or the server ends before printing a line, the port stays 0;
  // SetUp refuses that value.
  CServerProcess(const fs::path& dataDir, const fs::path& errorLog) {
    int fdOut[2];
    if (pipe(fdOut) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      dup2(fdOut[1], 1);
      int fdErr = open(errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fdErr, 2);
      execl(FR_FRSERVER_PATH, FR_FRSERVER_PATH, "--data", dataDir.c_str(), "--port", "0", "--threads", "8",
            static_cast<char*>(nullptr));
      // Reached only when execl fails; _exit leaves without running the exit handlers or flushing
      // the stdio buffers copied from the test process.
      _exit(127);
    }
    // The parent must give up its own write end: otherwise the read below would never see end of
    // file, and would wait forever if the server died without a line.
    close(fdOut[1]);
    // The server prints its port as one line once it listens.
    std::string strLine;
    char ch;
    while (read(fdOut[0], &ch, 1) == 1 && ch != '\n') strLine += ch;
    close(fdOut[0]);
    m_nPort = std::atoi(strLine.c_str());
  }
  ~CServerProcess() {
    // Without a child m_pid is -1, and kill(-1) would signal every process the user may signal.
    // The flag prevents a second signal to a process already reaped, whose number may be in use
    // again.
    if (m_pid > 0 && !m_bStopped) Stop();
  }
  int Port() const { return m_nPort; }
  // SIGTERM, then the exit status.
  int Stop() {
    m_bStopped = true;
    kill(m_pid, SIGTERM);
    int nStatus = 0;
    waitpid(m_pid, &nStatus, 0);
    // A server killed by the signal instead of ending by itself gives 128 + 15 = 143, so a clean
    // shutdown is told apart as 0.
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
  }

 private:
  pid_t m_pid = -1;
  int m_nPort = 0;
  bool m_bStopped = false;
};

class ServerLoadTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string strError;
    m_recordings = WriteSampleRecordings(m_root.Path(), strError);
    ASSERT_FALSE(m_recordings.empty()) << strError;
    m_pServer = std::make_unique<CServerProcess>(m_root.Path() / "data", m_root.Path() / "frserver.err");
    ASSERT_GT(m_pServer->Port(), 0);
    m_root.WriteCfg("FaultRecordSet.ini",
                    "[General]\nIP=127.0.0.1\nPort=" + std::to_string(m_pServer->Port()) + "\nTimeout=30\n");
  }

  // The three requests for every recording, the channel lists taken from the server's answers.
  std::vector<CRequest> MakeRequests() const { return RecordingRequests(m_recordings, false); }

  // What a reference answer must say, whatever the load: success, and the data asked for.
  void CheckReference(const CRequest& request, const std::string& strReply) {
    Json::Value reply = ParseJson(strReply), asked = ParseJson(request.strBody);
    ASSERT_EQ(reply["result"].asInt(), 200) << request.strName << " " << request.strBody << " -> " << strReply;
    if (request.strName == "getFileName_list") {
      std::set<std::string> names;
      for (const Json::Value& name : reply["fileName_list"]) names.insert(name.asString());
      const std::vector<std::string>& files = m_recordings[asked["groupName"].asString()];
      EXPECT_EQ(names, std::set<std::string>(files.begin(), files.end()));
    } else if (request.strName == "getChannelInfo") {
      EXPECT_GT(reply["aiList"].size() + reply["diList"].size(), 0u) << request.strBody;
      EXPECT_GT(reply["samp_count"].asUInt(), 0u) << request.strBody;
    } else {
      EXPECT_EQ(reply["comDataList"].size(), asked["channelList"].size()) << request.strBody;
    }
  }

  CTempRoot m_root;
  std::map<std::string, std::vector<std::string>> m_recordings;  // group folder -> recording names
  // Declared last and so destroyed first: the server is stopped before m_root, which holds its
  // data and log, is destroyed.
  std::unique_ptr<CServerProcess> m_pServer;
};

TEST_F(ServerLoadTest, ManyConcurrentClientsAllGetTheUnloadedAnswer) {
  std::vector<CRequest> requests;
  std::vector<std::string> references;
  std::atomic<int> nWrong(0), nCompared(0);
  std::atomic<size_t> nBytes(0);
  std::vector<std::string> wrong(kClients);
  auto start = std::chrono::steady_clock::now();
  {
    CQuietStdout quiet;
    requests = MakeRequests();
    for (const CRequest& request : requests) references.push_back(Send(request));
    CClientLoad load(requests, kClients, kRequestsEach, [&](int c, size_t n, const std::string& strReply) {
      ++nCompared;
      nBytes += strReply.size();
      if (strReply != references[n]) {
        ++nWrong;
        wrong[c] = requests[n].strName + " " + requests[n].strBody + " -> " + strReply.substr(0, 200);
      }
    });
    load.Join();
  }
  double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (size_t n = 0; n < requests.size(); ++n) CheckReference(requests[n], references[n]);
  EXPECT_EQ(nCompared.load(), kClients * kRequestsEach);
  EXPECT_EQ(nWrong.load(), 0);
  for (const std::string& strWrong : wrong) EXPECT_TRUE(strWrong.empty()) << strWrong;

  EXPECT_EQ(m_pServer->Stop(), 0);
  std::ifstream errors(m_root.Path() / "frserver.err");
  for (std::string strLine; std::getline(errors, strLine);) {
    // Besides its start, only how its index is built, never a fault of it.
    const bool bIndexNote = strLine.rfind("frserver: index ", 0) == 0 && strLine.find("cannot") == std::string::npos &&
                            strLine.find("unavailable") == std::string::npos;
    EXPECT_TRUE(strLine.rfind("frserver: serving ", 0) == 0 || bIndexNote) << "server reported: " << strLine;
  }
  std::printf("server load | %d clients x %d requests over %zu distinct requests | %.1f MB | %.2f s\n", kClients,
              kRequestsEach, requests.size(), nBytes.load() / 1e6, dSeconds);
}

}  // namespace
