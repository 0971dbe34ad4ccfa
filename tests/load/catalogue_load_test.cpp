// Fifty workstations launching at once against one PostgreSQL server, then against SQLite files:
// every catalogue whole and equal to the expected one, every launch within the bounds. Prints the
// median launch times of both backends and what the server saw of the connections.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "support/loopback_port.h"
#include "support/postgres_cluster.h"
#include "tests/launch/postgres_model.h"

namespace {

namespace fs = std::filesystem;

const int kWorkstations = 50;
const int kTimeoutSeconds = 3;  // connect and statement bounds of the server's settings

// The -1 defaults mark a workstation that never started, was killed by a signal or printed no
// successful launch line, so ExpectAllComplete fails it instead of reading a zero as a fast
// launch.
struct Workstation {
  pid_t pid = -1;
  int fdOut = -1;
  std::string strOutput;
  int nExit = -1;
  double dLaunchSeconds = -1;
  std::vector<std::string> groups;
};

// Starts every workstation, waiting on its standard input, then ends that input for all at once.
std::vector<Workstation> LaunchAtOnce(const std::string& strModule) {
  std::vector<Workstation> stations(kWorkstations);
  int fdsStart[2];
  // Close-on-exec matters here: a child that kept the write end of the start pipe would hold its
  // own standard input open and wait forever. The copies made by dup2 do not carry the flag, so
  // descriptors 0 and 1 survive execl.
  if (pipe2(fdsStart, O_CLOEXEC) != 0) return {};
  for (Workstation& station : stations) {
    int fdsOut[2];
    // Stopping early leaves the remaining entries at their defaults, which the loops below skip
    // and the caller's checks then report.
    if (pipe2(fdsOut, O_CLOEXEC) != 0) break;
    station.pid = fork();
    if (station.pid == 0) {
      dup2(fdsStart[0], 0);
      dup2(fdsOut[1], 1);
      execl(FR_LAUNCH_CHILD, FR_LAUNCH_CHILD, strModule.c_str(), static_cast<char*>(nullptr));
      // Reached only when execl fails; 127 then shows up as the exit code.
      _exit(127);
    }
    // The parent must drop its copy of the write end, or the read loop below would never see the
    // end of the child's output.
    close(fdsOut[1]);
    station.fdOut = fdsOut[0];
  }
  close(fdsStart[0]);
  // This closes the last write end, so every waiting child sees the end of its input and starts.
  close(fdsStart[1]);
  for (Workstation& station : stations) {
    char buf[4096];
    // Output is drained before waitpid, since a child blocked on a full pipe would never exit.
    for (ssize_t n; station.fdOut >= 0 && (n = read(station.fdOut, buf, sizeof(buf))) > 0;)
      station.strOutput.append(buf, n);
    if (station.fdOut >= 0) close(station.fdOut);
    int nStatus = 0;
    if (station.pid > 0 && waitpid(station.pid, &nStatus, 0) == station.pid && WIFEXITED(nStatus)) {
      station.nExit = WEXITSTATUS(nStatus);
    }
    std::istringstream lines(station.strOutput);
    for (std::string strLine; std::getline(lines, strLine);) {
      int bShown = 0;
      long long nMicroseconds = 0;
      // A launch that reports 0 is ignored and keeps the time at -1.
      if (std::sscanf(strLine.c_str(), "launch %d %lld", &bShown, &nMicroseconds) == 2 && bShown == 1) {
        station.dLaunchSeconds = nMicroseconds / 1e6;
      } else if (strLine.rfind("group ", 0) == 0) {
        // Dropping the six characters of "group " leaves, for example, "1 G1|Group 1", the form of
        // the expected list.
        station.groups.push_back(strLine.substr(6));
      }
    }
  }
  return stations;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // With an even count this is the upper of the two middle values: for 50 launches, index 25.
  return values[values.size() / 2];
}

// Checks every workstation's catalogue and bound; answers the median launch time in seconds.
double ExpectAllComplete(const std::vector<Workstation>& stations, const std::vector<std::string>& expected,
                         double dBoundSeconds) {
  EXPECT_EQ(static_cast<size_t>(kWorkstations), stations.size());
  std::vector<double> times;
  for (size_t i = 0; i < stations.size(); ++i) {
    SCOPED_TRACE("workstation " + std::to_string(i));
    EXPECT_EQ(0, stations[i].nExit) << stations[i].strOutput;
    EXPECT_EQ(expected, stations[i].groups);
    // A failed launch's -1 would pass the upper bound, so the lower one is needed to catch it.
    EXPECT_GE(stations[i].dLaunchSeconds, 0.0);
    EXPECT_LE(stations[i].dLaunchSeconds, dBoundSeconds);
    times.push_back(stations[i].dLaunchSeconds);
  }
  return Median(times);
}

// "H:MM:SS.fff" of a disconnection line as seconds, -1 when the line has none.
double SessionSeconds(const std::string& strLine) {
  size_t nAt = strLine.find("session time: ");
  int nHours = 0, nMinutes = 0;
  double dSeconds = 0;
  if (nAt == std::string::npos ||
      std::sscanf(strLine.c_str() + nAt + 14, "%d:%d:%lf", &nHours, &nMinutes, &dSeconds) != 3) {
    return -1;
  }
  return nHours * 3600.0 + nMinutes * 60.0 + dSeconds;
}

TEST(CatalogueLoad, FiftyWorkstationsLaunchAtOnceAgainstOneServer) {
  CTempRoot root("frload.");
  CTempFolder moduleDir("frload-module.");
  const std::string strModule = (moduleDir.Path() / "libfaultrecord.so").string();
  fs::copy_file(FR_PLUGIN_FILE, strModule);
  fs::copy_file(FR_TESTUI_FILE, moduleDir.Path() / "faultRecorduid.dll");
  CLoopbackPort noFileServer(false);  // the launch's file-list request is refused at once
  ASSERT_TRUE(root.WriteCfg("FaultRecordSet.ini",
                            "[General]\nIP=127.0.0.1\nPort=" + std::to_string(noFileServer.Port()) + "\nTimeout=2\n"));

  std::vector<frtest::GroupRow> rows;
  std::vector<std::string> expected;
  // Rows go in from 70 down to 1 while the expected list runs from 1 to 64, so the test covers
  // both the ordering and the cut after 64 groups.
  for (int i = 70; i >= 1; --i) rows.push_back({i, "G" + std::to_string(i), "Group " + std::to_string(i), 201});
  for (int i = 1; i <= 64; ++i)
    expected.push_back(std::to_string(i) + " G" + std::to_string(i) + "|Group " + std::to_string(i));

  CPostgresCluster cluster;
  ASSERT_EQ("", cluster.Error());
  ASSERT_EQ("", frtest::MakeModelTable(cluster, rows));
  CTempFolder secrets("frload-pass.");
  const std::string strPassFile = (secrets.Path() / "pgpass").string();
  ASSERT_TRUE(cluster.WritePassFile(strPassFile, cluster.ReaderPassword()));
  // Set before the launches because the children inherit this process's environment through fork
  // and execl.
  CScopedEnv passFile("PGPASSFILE", strPassFile);
  ASSERT_TRUE(
      frtest::WriteServerSettings(root.Path(), cluster.ReaderConnection("kxmodel"), kTimeoutSeconds, kTimeoutSeconds));
  // The bound is 7 seconds: 3 to connect, 3 for the statement and 1 to spare.
  double dServerMedian = ExpectAllComplete(LaunchAtOnce(strModule), expected, 2.0 * kTimeoutSeconds + 1);

  ASSERT_TRUE(cluster.Stop());  // every session has logged its end once the server has ended
  int nConnections = 0;
  std::vector<double> sessions;
  for (const std::string& strLine : cluster.LogLines()) {
    // Only lines that begin with the reader's name and database count, which keeps other sessions
    // out of the totals.
    if (strLine.rfind("kxreader@kxmodel ", 0) != 0) continue;
    nConnections += strLine.find("connection authorized") != std::string::npos;
    if (SessionSeconds(strLine) >= 0) sessions.push_back(SessionSeconds(strLine));
  }
  EXPECT_EQ(kWorkstations, nConnections) << "one connection per launch";
  EXPECT_EQ(static_cast<size_t>(kWorkstations), sessions.size());

  fs::remove(root.Path() / "cfg" / "ModelDatabase.ini");
  // The same rows feed the SQLite run, so the same expected list applies; the server is already
  // stopped and cannot answer for it.
  ASSERT_EQ("", frtest::MakeModelDatabase(root.Path() / "data" / "KXMODEL.db", rows));
  double dFileMedian = ExpectAllComplete(LaunchAtOnce(strModule), expected, 2.0 * kTimeoutSeconds + 1);

  std::printf(
      "catalogue load, %d workstations at once: median launch PostgreSQL %.1f ms, SQLite %.1f ms, "
      "ratio %.2f; %d server connections (one per launch), median session %.1f ms, longest %.1f ms\n",
      kWorkstations, dServerMedian * 1e3, dFileMedian * 1e3, dFileMedian > 0 ? dServerMedian / dFileMedian : 0,
      nConnections, Median(sessions) * 1e3,
      sessions.empty() ? 0 : *std::max_element(sessions.begin(), sessions.end()) * 1e3);
}

}  // namespace
