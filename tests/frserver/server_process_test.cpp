// frserver as a program: its options, the port line on standard output, and a clean stop on signals.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/frserver/server_fixture.h"
#include "tests/support/loopback_port.h"
#include "standins/samplegen/sample_set.h"

// POSIX leaves it to the program to declare this variable. It hands the test's own environment on
// to the child.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// frserver started with arguments, its standard output and error read through pipes.
class CServerProcess {
 public:
  explicit CServerProcess(const std::vector<std::string>& args) {
    int nOut[2], nErr[2];
    // Without pipes nothing is started: m_pid stays -1, Started() is false and both streams stay
    // null, which the reading methods and the destructor allow for.
    if (pipe(nOut) != 0 || pipe(nErr) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions run in the child, in the order they were added: the write ends become
    // descriptors 1 and 2, then the child drops the read ends, which belong to the test.
    posix_spawn_file_actions_adddup2(&actions, nOut[1], 1);
    posix_spawn_file_actions_adddup2(&actions, nErr[1], 2);
    posix_spawn_file_actions_addclose(&actions, nOut[0]);
    posix_spawn_file_actions_addclose(&actions, nErr[0]);
    // posix_spawn wants an array of non-const pointers closed by a null. The pointers lead into
    // args, which outlives the call.
    std::vector<char*> argv = {const_cast<char*>(FR_FRSERVER_PATH)};
    for (const std::string& strArg : args) argv.push_back(const_cast<char*>(strArg.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, FR_FRSERVER_PATH, &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The test must give up its own copies of the write ends. While one is open the pipes never
    // reach their end, and Output() and Errors() would wait forever even after the child is gone.
    close(nOut[1]);
    close(nErr[1]);
    m_pOut = fdopen(nOut[0], "r");
    m_pErr = fdopen(nErr[0], "r");
  }
  ~CServerProcess() {
    // A test that stops early leaves the child running, so it is killed and reaped here. Both
    // conditions matter: kill with pid -1 addresses every process the user may signal, and after a
    // wait the system may give the number to another process.
    if (m_pid > 0 && !m_bWaited) {
      kill(m_pid, SIGKILL);
      Wait();
    }
    if (m_pOut) fclose(m_pOut);
    if (m_pErr) fclose(m_pErr);
  }
  bool Started() const { return m_pid > 0; }
  // The next line of standard output without its line feed; empty at its end.
  std::string OutputLine() {
    // A line longer than 4095 characters would come back in several calls.
    char szLine[4096];
    if (!m_pOut || !fgets(szLine, sizeof szLine, m_pOut)) return std::string();
    std::string strLine = szLine;
    if (!strLine.empty() && strLine.back() == '\n') strLine.pop_back();
    return strLine;
  }
  std::string RestOf(FILE* pStream) {
    // Reads until the pipe ends, which for a running server means until it exits. Callers
    // therefore signal the server first or start it with arguments that make it stop by itself.
    std::string strText;
    char szBuffer[4096];
    size_t nRead = 0;
    while (pStream && (nRead = fread(szBuffer, 1, sizeof szBuffer, pStream)) > 0) strText.append(szBuffer, nRead);
    return strText;
  }
  std::string Output() { return RestOf(m_pOut); }
  std::string Errors() { return RestOf(m_pErr); }
  void Signal(int nSignal) { kill(m_pid, nSignal); }
  // The exit status, or -1 when the process ended by a signal.
  int Wait() {
    int nStatus = 0;
    waitpid(m_pid, &nStatus, 0);
    // Keeps the destructor from signalling or waiting for a process that has already been reaped.
    m_bWaited = true;
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
  }

 private:
  pid_t m_pid = -1;
  bool m_bWaited = false;
  FILE* m_pOut = nullptr;
  FILE* m_pErr = nullptr;
};

int ParsePort(const std::string& strLine) {
  try {
    // Empty text or text without a leading number makes stoi throw, as does a number too large for
    // int. All give 0, which the callers' check for a positive port turns into a test failure.
    return std::stoi(strLine);
  } catch (const std::exception&) {
    return 0;
  }
}

TEST(ServerProcess, ServesOnThePortItPrintsAndStopsCleanlyOnEachSignal) {
  CTempFolder data;
  std::vector<std::string> written;
  std::string strError;
  ASSERT_TRUE(WriteSampleSet(data.Path(), data.Path() / "KXMODEL.db", written, strError)) << strError;
  for (int nSignal : {SIGTERM, SIGINT}) {
    CServerProcess server({"--data", data.Path().string(), "--port", "0"});
    ASSERT_TRUE(server.Started());
    // Reading the line blocks until the server has printed it, so no delay or retry is needed
    // before the first request.
    const int nPort = ParsePort(server.OutputLine());
    ASSERT_GT(nPort, 0);
    const CPosted posted = PostRequest(nPort, "getFileName_list", FileListRequest("FR01"));
    EXPECT_EQ(posted.Result(), 200u) << posted.strBody;
    EXPECT_EQ(posted.root["fileName_list"].size(), 3u);
    server.Signal(nSignal);
    EXPECT_EQ(server.Wait(), 0) << "signal " << nSignal;
    // The process is gone by now, so the connection must fail: status 0 means that no reply came,
    // not that the server sent an error.
    EXPECT_EQ(PostRequest(nPort, "getFileName_list", FileListRequest("FR01")).nHttpStatus, 0);
  }
}

TEST(ServerProcess, RowsPastTheAnnouncedCountAreLeftAndTheLogSaysHowMany) {
  CTempFolder data;
  fs::create_directory(data.Path() / "G");
  for (const char* szName :
       {"long_data.cfg", "long_data.dat", "stamps_zero_with_rate.cfg", "stamps_zero_with_rate.dat"}) {
    fs::copy_file(fs::path(FR_UNTIDY_DATA) / szName, data.Path() / "G" / szName);
  }
  CServerProcess server({"--data", data.Path().string(), "--port", "0"});
  ASSERT_TRUE(server.Started());
  const int nPort = ParsePort(server.OutputLine());
  ASSERT_GT(nPort, 0);
  // Asked twice: the recording is loaded once, and said once.
  for (int nAsked = 0; nAsked < 2; ++nAsked) {
    const CPosted posted = PostRequest(nPort, "getChannelInfo", ChannelInfoRequest("G", "long_data.cfg"));
    ASSERT_EQ(posted.Result(), 200u) << posted.strBody;
    // The data file holds 5 rows and the configuration announces 3, so 3 are served and the log
    // line below speaks of 2.
    EXPECT_EQ(posted.root["samp_count"].asInt(), 3);
  }
  const CPosted asAnnounced = PostRequest(nPort, "getChannelInfo",
                                          ChannelInfoRequest("G", "stamps_zero_with_rate.cfg"));
  EXPECT_EQ(asAnnounced.Result(), 200u) << asAnnounced.strBody;
  server.Signal(SIGTERM);
  // Read after the signal, because the stream ends only with the process, and before Wait, so that
  // the server cannot get stuck on a full pipe while the test waits for its exit.
  const std::string strErrors = server.Errors();
  EXPECT_EQ(server.Wait(), 0);
  const std::string strLine =
      "frserver: G/long_data.dat holds 2 rows past the 3 its configuration announces: 3 served, 2 left unread\n";
  const size_t nAt = strErrors.find(strLine);
  EXPECT_NE(nAt, std::string::npos) << strErrors;
  // Searching on from one character past the first hit finds a second copy of the line, if there
  // is one. The recording that holds what it announces must not be mentioned at all.
  EXPECT_EQ(strErrors.find(strLine, nAt + 1), std::string::npos) << strErrors;
  EXPECT_EQ(strErrors.find("stamps_zero_with_rate"), std::string::npos) << strErrors;
}

TEST(ServerProcess, OptionsAndTheirFailures) {
  CTempFolder data;
  const std::string strData = data.Path().string();
  const CLoopbackPort busy(true);
  ASSERT_GT(busy.Port(), 0);
  const std::string strBusy = std::to_string(busy.Port());
  const std::string strBusyError = "cannot listen on 127.0.0.1 port " + strBusy + ": Address already in use";
  const struct {
    const char* szCase;
    std::vector<std::string> args;
    int nExit;
    const char* szOutput;  // expected in standard output
    const char* szError;   // expected in standard error
  } kCases[] = {
      {"help", {"--help"}, 0, "--data DIR", ""},
      {"help names the viewer's request", {"--help"}, 0, "getRecordInfo", ""},
      {"help: the file list body", {"--help"}, 0, "getFileName_list  {\"groupName\":G}", ""},
      {"help: the channels body", {"--help"}, 0, "getChannelInfo    {\"groupName\":G,\"fileName\":F}", ""},
      {"help: the samples body", {"--help"}, 0, "\"channeltype\":0|1,\"channelList\":[...]}", ""},
      {"no data folder", {"--port", "0"}, 2, "", "--data DIR is required"},
      {"unknown option", {"--data", strData, "--verbose"}, 2, "", "unknown option \"--verbose\""},
      {"port out of range", {"--data", strData, "--port", "70000"}, 2, "", "--port"},
      {"port not a number", {"--data=" + strData, "--port=eighty"}, 2, "", "--port"},
      {"unknown encoding", {"--data", strData, "--encoding", "NO-SUCH-CODE-PAGE"}, 2, "", "--encoding"},
      {"value missing", {"--data"}, 2, "", "--data needs a value"},
      {"data folder absent", {"--data", strData + "/absent", "--port", "0"}, 1, "", "not a readable folder"},
      {"address not local",
       {"--data", strData, "--listen", "192.0.2.1", "--port", "0"},
       1,
       "",
       "cannot listen on 192.0.2.1 port 0: Cannot assign requested address"},
      {"port in use", {"--data", strData, "--port", strBusy}, 1, "", strBusyError.c_str()},
  };
  for (const auto& c : kCases) {
    CServerProcess server(c.args);
    ASSERT_TRUE(server.Started()) << c.szCase;
    const std::string strOutput = server.Output(), strErrors = server.Errors();
    EXPECT_EQ(server.Wait(), c.nExit) << c.szCase << ": " << strErrors;
    EXPECT_NE(strOutput.find(c.szOutput), std::string::npos) << c.szCase << ": " << strOutput;
    EXPECT_NE(strErrors.find(c.szError), std::string::npos) << c.szCase << ": " << strErrors;
  }
}

}  // namespace
