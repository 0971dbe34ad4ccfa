// The request client against misbehaving peers: every call ends within Timeout + 1 seconds with the
// document it owes its caller, and leaves no descriptor, thread or connection behind.
#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ostream>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "tests/faults/fault_peer.h"
#include "tests/support/quiet_stdout.h"
#include "tests/support/silent_name_server.h"
#include "tests/support/temp_root.h"
#include "tests/transport/raw_peer.h"
#include "transport/http_client.h"
#include "transport/name_lookup.h"

namespace {

const char kConnectError[] = "{\"result\":407}";
const char kTimeoutDoc[] = "{\"result\":408,\"typeurl\":\"getFileName_list\"}";
const char kUnresolvableHost[] = "fr-server.invalid";  // reserved: never resolves

// kFaultyLimited: the peer and the call in a child process whose memory is capped.
// kSilentNameServer: a host name whose lookup goes to a name server of the test's own that never
// answers.
enum class Peer { kRefused, kUnresolvable, kSilentNameServer, kFaulty, kFaultyLimited };
enum class Owed { kConnectError, kTimeoutDoc, kBody };

struct FaultCase {
  const char* pszName;
  Peer ePeer;
  FaultKind eKind;
  int nTimeout;
  Owed eOwed;
};

// The case's name, as GoogleTest prints the parameter: stable across builds, so that ctest -R can name it.
void PrintTo(const FaultCase& c, std::ostream* pOut) { *pOut << c.pszName; }

// The calls that time out wait at least Timeout - 1 seconds; the others must end well before it.
const FaultCase kCases[] = {
    {"Refused", Peer::kRefused, FaultKind::kSilent, 10, Owed::kConnectError},
    {"HostNameNotResolved", Peer::kUnresolvable, FaultKind::kSilent, 10, Owed::kConnectError},
    {"NameServerSilent", Peer::kSilentNameServer, FaultKind::kSilent, 2, Owed::kTimeoutDoc},
    {"AcceptAndStaySilent", Peer::kFaulty, FaultKind::kSilent, 2, Owed::kTimeoutDoc},
    {"CloseWithoutReply", Peer::kFaulty, FaultKind::kCloseWithoutReply, 2, Owed::kTimeoutDoc},
    {"ResetMidBody", Peer::kFaulty, FaultKind::kResetMidBody, 2, Owed::kTimeoutDoc},
    {"BodyDrippingPastTimeout", Peer::kFaulty, FaultKind::kDripBody, 2, Owed::kTimeoutDoc},
    {"AnswerNotHttp", Peer::kFaulty, FaultKind::kNotHttp, 2, Owed::kTimeoutDoc},
    // 100 MB take seconds on a loaded machine: half the time-out leaves room for them.
    {"Body100MB", Peer::kFaulty, FaultKind::kHugeBody, 30, Owed::kBody},
    {"Http10CloseDelimitedBody", Peer::kFaulty, FaultKind::kHttp10CloseDelimited, 10, Owed::kBody},
    // The flood runs the capped client out of memory before the time-out: a body that cannot be
    // kept is no reply. The floods' time-out leaves a loaded machine room to take the 256 MiB of
    // the reply limit well before it; the call then waits the time-out out.
    {"BodyFloodingPastTimeout", Peer::kFaultyLimited, FaultKind::kFloodBody, 10, Owed::kTimeoutDoc},
    // Uncapped, the client stops keeping the flood at its reply limit.
    {"BodyFloodingPastTheReplyLimit", Peer::kFaulty, FaultKind::kFloodBody, 10, Owed::kTimeoutDoc},
};

#if defined(__SANITIZE_ADDRESS__)
const long kFloodPeakMiB = 1536;  // freed blocks wait in the sanitizer's quarantine
#else
const long kFloodPeakMiB = 768;
#endif

// The process's peak resident size so far, in MiB.
long PeakResidentMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

// Entries of a /proc/self folder: open descriptors ("fd") or threads ("task").
int CountEntries(const char* pszFolder) {
  DIR* pDir = opendir(pszFolder);
  if (pDir == nullptr) return -1;
  int nCount = 0;
  while (dirent* pEntry = readdir(pDir)) {
    if (pEntry->d_name[0] != '.') ++nCount;
  }
  closedir(pDir);
  return nCount - (std::string(pszFolder) == "/proc/self/fd" ? 1 : 0);  // the folder's own
}

// What one call gave, and the descriptors and threads there were before it.
struct CallOutcome {
  std::string strReply;
  double dSeconds = 0;
  int nFdsBefore = 0;
  int nThreadsBefore = 0;
  int nExtraFds = 0;
  int nExtraThreads = 0;
};

// What is left of the call by now; the peer's end of a connection counts until the peer closes it.
void CountLeftBehind(CallOutcome& outcome) {
  outcome.nExtraFds = CountEntries("/proc/self/fd") - outcome.nFdsBefore;
  outcome.nExtraThreads = CountEntries("/proc/self/task") - outcome.nThreadsBefore;
}

// One SendHttpRequest with standard output sent to /dev/null: the 100 MB reply is printed too.
CallOutcome CallClient() {
  CallOutcome outcome;
  outcome.nFdsBefore = CountEntries("/proc/self/fd");
  outcome.nThreadsBefore = CountEntries("/proc/self/task");
  {
    CQuietStdout quiet;
    auto start = std::chrono::steady_clock::now();
    SendHttpRequest("getFileName_list", "{\"groupName\":\"G1\",\"type\":\"ALL\"}\n", outcome.strReply);
    outcome.dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  return outcome;
}

// How a call in a child process went.
enum class ChildRun { kDone, kNotIsolated, kFailed };

// Runs the call in a child process once fnIsolate has set the child apart (false: it could not);
// fnSettle then waits for what the call leaves to settle before it is counted.
ChildRun CallClientInChild(const std::function<bool()>& fnIsolate, const std::function<void()>& fnSettle,
                           CallOutcome& outcome) {
  const int kNotIsolatedExit = 77;
  int fdPipe[2];
  if (pipe(fdPipe) != 0) return ChildRun::kFailed;
  pid_t pid = fork();
  if (pid == 0) {
    close(fdPipe[0]);
    if (!fnIsolate()) _exit(kNotIsolatedExit);
    CallOutcome child = CallClient();
    fnSettle();
    CountLeftBehind(child);
    std::string strReport = std::to_string(child.dSeconds) + " " + std::to_string(child.nExtraFds) + " " +
                            std::to_string(child.nExtraThreads) + " " + child.strReply;
    ssize_t nWritten = write(fdPipe[1], strReport.data(), strReport.size());
    _exit(nWritten == static_cast<ssize_t>(strReport.size()) ? 0 : 1);
  }
  close(fdPipe[1]);
  std::string strReport;
  char buf[4096];
  for (ssize_t n; (n = read(fdPipe[0], buf, sizeof(buf))) > 0;) strReport.append(buf, static_cast<size_t>(n));
  close(fdPipe[0]);
  int nStatus = 0;
  waitpid(pid, &nStatus, 0);
  if (WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == kNotIsolatedExit) return ChildRun::kNotIsolated;
  if (!WIFEXITED(nStatus) || WEXITSTATUS(nStatus) != 0) return ChildRun::kFailed;
  std::istringstream report(strReport);
  report >> outcome.dSeconds >> outcome.nExtraFds >> outcome.nExtraThreads;
  report.get();
  std::getline(report, outcome.strReply, '\0');
  return ChildRun::kDone;
}

// A network namespace of the child's own: a name lookup there cannot send a query off the machine.
bool IsolateNetwork() { return unshare(CLONE_NEWNET) == 0 || unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0; }

// Caps the child's address space nExtra bytes above what it uses now, so that a flood of reply
// bytes runs it out of memory instead of the machine. AddressSanitizer's reserved shadow does not
// fit under such a cap; there the client's own reply limit is what bounds the flood.
bool LimitAddressSpace(uint64_t nExtra) {
#if defined(__SANITIZE_ADDRESS__)
  (void)nExtra;
  return true;
#else
  std::ifstream statm("/proc/self/statm");
  uint64_t nPages = 0;
  statm >> nPages;
  rlimit limit;
  limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(nPages * sysconf(_SC_PAGESIZE) + nExtra);
  return nPages > 0 && setrlimit(RLIMIT_AS, &limit) == 0;
#endif
}

// The 100 MB body, compared block by block rather than built whole a second time.
void ExpectHugeBody(const std::string& strReply) {
  ASSERT_EQ(strReply.size(), kHugeBodyBytes);
  for (size_t nBlock = 0; nBlock * kHugeBlockBytes < kHugeBodyBytes; ++nBlock) {
    std::string strBlock = HugeBodyBlock(nBlock);
    ASSERT_EQ(strReply.compare(nBlock * kHugeBlockBytes, kHugeBlockBytes, strBlock), 0) << "block " << nBlock;
  }
}

void ExpectOwedReply(const FaultCase& c, const std::string& strReply) {
  switch (c.eOwed) {
    case Owed::kConnectError:
      EXPECT_EQ(strReply, kConnectError);
      break;
    case Owed::kTimeoutDoc:
      EXPECT_EQ(strReply, kTimeoutDoc);
      break;
    case Owed::kBody:
      if (c.eKind == FaultKind::kHugeBody) {
        ExpectHugeBody(strReply);
      } else {
        EXPECT_TRUE(strReply == CloseDelimitedBody()) << strReply.size() << " bytes";
      }
      break;
  }
}

class FaultMatrixTest : public testing::TestWithParam<FaultCase> {
 protected:
  // libcurl's one-time set-up keeps what it opens; a first call takes it out of the counts.
  static void SetUpTestSuite() {
    CTempRoot root;
    CRefusingPort port;
    root.WriteCfg("FaultRecordSet.ini", "[General]\nPort=" + std::to_string(port.Port()) + "\n");
    CallClient();
  }

  void WriteSettings(const std::string& strIP, int nPort, int nTimeout) {
    m_root.WriteCfg("FaultRecordSet.ini", "[General]\nIP=" + strIP + "\nPort=" + std::to_string(nPort) +
                                              "\nTimeout=" + std::to_string(nTimeout) + "\n");
  }

  CTempRoot m_root;
};

TEST_P(FaultMatrixTest, EndsInTimeWithTheOwedDocumentAndLeavesNothingBehind) {
  const FaultCase& c = GetParam();
  CallOutcome outcome;
  if (c.ePeer == Peer::kRefused) {
    CRefusingPort port;
    WriteSettings("127.0.0.1", port.Port(), c.nTimeout);
    outcome = CallClient();
    CountLeftBehind(outcome);
  } else if (c.ePeer == Peer::kSilentNameServer) {
    CSilentNameServer nameServer;
    ASSERT_NE(nameServer.Port(), 0);
    CScopedEnv servers(kNameServersVariable, nameServer.Address());
    WriteSettings(kUnresolvableHost, 8000, c.nTimeout);
    outcome = CallClient();
    CountLeftBehind(outcome);
  } else if (c.ePeer == Peer::kUnresolvable) {
    WriteSettings(kUnresolvableHost, 8000, c.nTimeout);
    ChildRun eRun = CallClientInChild(
        IsolateNetwork, [] {}, outcome);
    if (eRun == ChildRun::kNotIsolated) GTEST_SKIP() << "no network namespace: the lookup would leave the machine";
    ASSERT_EQ(eRun, ChildRun::kDone);
  } else if (c.ePeer == Peer::kFaultyLimited) {
    CFaultPeer* pPeer = nullptr;  // made in the child, living until the child exits
    auto fnIsolate = [this, &c, &pPeer] {
      pPeer = new CFaultPeer(c.eKind);
      WriteSettings("127.0.0.1", pPeer->Port(), c.nTimeout);
      return pPeer->IsListening() && LimitAddressSpace(uint64_t(256) << 20);
    };
    ChildRun eRun = CallClientInChild(
        fnIsolate, [&pPeer] { EXPECT_TRUE(pPeer->WaitForSessionsToEnd(10)); }, outcome);
    if (eRun == ChildRun::kNotIsolated) GTEST_SKIP() << "no address-space cap here: the flood would fill the machine";
    ASSERT_EQ(eRun, ChildRun::kDone);
  } else {
    auto pPeer = std::make_unique<CFaultPeer>(c.eKind);
    ASSERT_TRUE(pPeer->IsListening());
    WriteSettings("127.0.0.1", pPeer->Port(), c.nTimeout);
    outcome = CallClient();
    // The client has hung up: a peer that waits for that sees its connection end.
    EXPECT_TRUE(pPeer->WaitForSessionsToEnd(10));
    CountLeftBehind(outcome);
    // What the client keeps of a flood stays within its 256 MiB reply limit; the string's last
    // growth holds two copies for a moment. Unlimited, the flood passes 1 GiB within the time-out.
    if (c.eKind == FaultKind::kFloodBody) {
      EXPECT_LT(PeakResidentMiB(), kFloodPeakMiB);
    }
  }
  std::printf("fault matrix | %-26s | %-14s | %8zu bytes | %.2f s\n", c.pszName, outcome.strReply.substr(0, 14).c_str(),
              outcome.strReply.size(), outcome.dSeconds);

  ExpectOwedReply(c, outcome.strReply);
  EXPECT_LE(outcome.dSeconds, c.nTimeout + 1.5);
  if (c.eOwed == Owed::kTimeoutDoc) {
    EXPECT_GE(outcome.dSeconds, c.nTimeout - 1.05);
  } else {
    EXPECT_LT(outcome.dSeconds, c.nTimeout / 2.0);
  }
  EXPECT_EQ(outcome.nExtraFds, 0);
  EXPECT_EQ(outcome.nExtraThreads, 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrixTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.pszName); });

}  // namespace
