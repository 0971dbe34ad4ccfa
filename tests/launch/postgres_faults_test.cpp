// The catalogue against a PostgreSQL server that fails or cannot be trusted: each fault leaves the
// catalogue empty within the time-outs with one line on standard error saying why and nothing in the
// plug-in's log, no password ever reaches the log or the terminal, and only the catalogue's
// statement reaches the server.
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

#include "platform/kx_dboption.h"
#include "support/loopback_port.h"
#include "tests/launch/launch_fixture.h"
#include "tests/launch/postgres_model.h"
#include "tests/support/captured_output.h"

namespace frtest {
namespace {

namespace fs = std::filesystem;

// A certificate authority, another one, and a certificate of the first for the server at
// 127.0.0.1 (by address, not by name), made with openssl in dir.
bool MakeCertificates(const fs::path& dir) {
  const std::string strKey = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -noenc -days 2";
  if (!WriteFileText(dir / "server.ext", "subjectAltName=IP:127.0.0.1\n")) return false;
  const std::string strCommands = "cd '" + dir.string() + "' && " + "openssl req -x509" + strKey +
                                  " -keyout ca.key -out ca.crt -subj /CN=frtest-ca && " + "openssl req -x509" + strKey +
                                  " -keyout other.key -out other.crt -subj /CN=frtest-other && " + "openssl req" +
                                  strKey + " -keyout server.key -out server.csr -subj /CN=frtest-server && " +
                                  "openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 " +
                                  "-extfile server.ext -out server.crt";
  return std::system(("(" + strCommands + ") >'" + (dir / "openssl.log").string() + "' 2>&1").c_str()) == 0;
}

// What one launch gave: the catalogue's size, how long it took, and the lines on standard error.
struct LaunchOutcome {
  int nCount = -1;
  double dSeconds = 0;
  std::vector<std::string> stderrLines;
};

class PostgresFaultsTest : public LaunchTest {
 protected:
  void SetUp() override {
    LaunchTest::SetUp();
    AddUiLibrary("faultRecorduid.dll");
    ASSERT_EQ("", m_cluster.Error());
    ASSERT_TRUE(m_cluster.WritePassFile(m_passFile.string(), m_cluster.ReaderPassword()));
    ASSERT_EQ("", MakeModelTable(m_cluster, NumberedGroups(3)));
  }
  LaunchOutcome TimedLaunch() {
    auto start = std::chrono::steady_clock::now();
    LaunchOutcome outcome;
    EXPECT_EQ(1, LaunchKeepingStderr(outcome.stderrLines));
    outcome.dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.nCount = m_pPlug != nullptr ? m_pPlug->m_groupTable.count : -1;
    for (const std::string& strLine : outcome.stderrLines) m_strStderr += strLine + "\n";
    EXPECT_FALSE(LogNamesTheModelDatabase());
    return outcome;
  }
  // Launches with the settings and expects an empty catalogue within the bound and one line with strWhy.
  void ExpectFault(const std::string& strWhy, double dBoundSeconds) {
    LaunchOutcome outcome = TimedLaunch();
    EXPECT_EQ(0, outcome.nCount);
    EXPECT_LE(outcome.dSeconds, dBoundSeconds + 1.0);
    ASSERT_EQ(1u, outcome.stderrLines.size());
    const std::string& strLine = outcome.stderrLines[0];
    EXPECT_EQ(0u, strLine.rfind("KX_DBOption: model database KXMODEL on PostgreSQL: ", 0)) << strLine;
    EXPECT_NE(std::string::npos, strLine.find(strWhy)) << strLine;
  }

  CPostgresCluster m_cluster;
  CTempFolder m_private{"frpass."};
  fs::path m_passFile = m_private.Path() / "pgpass";
  CScopedEnv m_passEnv{"PGPASSFILE", m_passFile.string()};
  std::string m_strStderr;  // what the launches wrote to standard error
};

TEST_F(PostgresFaultsTest, EveryFaultGivesAnEmptyCatalogueWithinTheBoundsAndOneLineWhy) {
  CLoopbackPort refusing(false);
  CLoopbackPort silent(true);
  ASSERT_NE(0, refusing.Port());
  ASSERT_NE(0, silent.Port());
  const std::string strWrongPassword = "wrong-" + m_cluster.ReaderPassword();
  const std::string strReader = m_cluster.ReaderConnection("kxmodel");
  const std::string strOnPort = "host=127.0.0.1 user=kxreader dbname=kxmodel port=";
  // The statement bound: the table is locked by a session that holds it through the launch.
  std::unique_ptr<CPostgresCluster::CSession> pLocker;
  const struct {
    const char* pszCase;
    std::string strConnection;
    std::function<void()> before;
    std::string strWhy;
    double dBound;
  } cases[] = {
      {"server down", strOnPort + std::to_string(refusing.Port()), nullptr, "cannot connect", 2},
      {"accepts and never answers", strOnPort + std::to_string(silent.Port()), nullptr,
       "no connection within 2 s (ConnectTimeout)", 2},
      {"statement waits on a lock", strReader,
       [&] {
         pLocker = m_cluster.OpenSession("kxmodel");
         ASSERT_EQ("", pLocker->Exec("BEGIN; LOCK TABLE dbo.TB1001_GROUP IN ACCESS EXCLUSIVE MODE"));
       },
       "statement timeout", 2 + 2},
      {"wrong password", strReader,
       [&] { ASSERT_TRUE(m_cluster.WritePassFile(m_passFile.string(), strWrongPassword)); },
       "password authentication failed", 2},
      {"no password at all", strReader, [&] { fs::remove(m_passFile); }, "cannot connect", 2},
      {"database of another name", m_cluster.ReaderConnection("other"), nullptr,
       "statement refused: it names the database KXMODEL, the connection another one (dbname", 2},
      {"password in the settings", strReader + " password=" + m_cluster.ReaderPassword(), nullptr, "holds a password",
       2},
      {"client key's password in the settings", strReader + " sslpassword=" + m_cluster.ReaderPassword(), nullptr,
       "holds a password", 2},
      // The session is read-only by the plug-in's own setting, which libpq takes for a read-only server.
      {"read-write sessions asked for", strReader + " target_session_attrs=read-write", nullptr, "read-only", 2},
  };
  ASSERT_EQ("", m_cluster.Exec("postgres", "CREATE DATABASE other"));
  std::string strTerminal;
  {
    CCapturedOutput stdoutText(1);
    CCapturedOutput stderrText(2);
    for (const auto& test : cases) {
      SCOPED_TRACE(test.pszCase);
      ASSERT_TRUE(m_cluster.WritePassFile(m_passFile.string(), m_cluster.ReaderPassword()));
      ASSERT_TRUE(WriteServerSettings(m_root.Path(), test.strConnection, 2, 2));
      if (test.before) test.before();
      ExpectFault(test.strWhy, test.dBound);
      pLocker.reset();
    }
    strTerminal = stdoutText.Text() + stderrText.Text() + m_strStderr;
  }
  // The faults leave nothing behind: the next launch reads the whole catalogue.
  ASSERT_TRUE(WriteServerSettings(m_root.Path(), strReader, 2, 2));
  ASSERT_TRUE(m_cluster.WritePassFile(m_passFile.string(), m_cluster.ReaderPassword()));
  LaunchOutcome outcome = TimedLaunch();
  EXPECT_EQ(3, outcome.nCount);
  EXPECT_TRUE(outcome.stderrLines.empty());

  std::string strLog = ReadFileText(m_root.Path() / "log" / "FAULTRECORD" / "plugin_FR.log");
  ASSERT_NE(std::string::npos, strTerminal.find("password authentication failed"));
  for (const std::string& strPassword : {m_cluster.ReaderPassword(), strWrongPassword}) {
    EXPECT_EQ(std::string::npos, strLog.find(strPassword)) << strLog;
    EXPECT_EQ(std::string::npos, strTerminal.find(strPassword)) << strTerminal;
  }
}

// Values of the connection string and of libpq's environment can hold anything, a password
// included; what a launch says names their keywords only.
TEST_F(PostgresFaultsTest, NoValueOfTheConnectionOrTheEnvironmentIsEverSaid) {
  const std::string strSecret = "zq7secretzq7";
  const std::string strPort = " port=" + std::to_string(m_cluster.Port());
  const std::string strUri = "postgresql://kxreader:" + strSecret + "@127.0.0.1:" + std::to_string(m_cluster.Port()) +
                             "/kxmodel";
  // Any user gets the reader's password, so that the server itself answers for a user of any name.
  const std::string strAnyUser = "*:*:*:*:" + m_cluster.ReaderPassword() + "\n";
  // Password files libpq will not read, a file others may read and a folder, named with the secret.
  const fs::path openFile = m_private.Path() / (strSecret + ".pgpass");
  const fs::path folder = m_private.Path() / (strSecret + ".d");
  ASSERT_TRUE(WriteFileText(openFile, strAnyUser));
  ASSERT_EQ(0, chmod(openFile.c_str(), 0644));
  fs::create_directories(folder);
  const struct {
    const char* pszCase;
    std::string strConnection;
    std::vector<std::pair<const char*, std::string>> env;
    std::string strPassFile;  // empty: the reader's
    const char* pszWhy;
  } cases[] = {
      {"a connection string as the database name",
       "host=127.0.0.1" + strPort + " user=kxreader dbname='host=x password=" + strSecret + " dbname=kxmodel'",
       {},
       "",
       "statement refused: it names the database KXMODEL"},
      {"a URI with a password in PGDATABASE",
       "host=127.0.0.1" + strPort + " user=kxreader",
       {{"PGDATABASE", strUri}},
       "",
       "statement refused: it names the database KXMODEL"},
      {"the user name",
       "host=127.0.0.1" + strPort + " dbname=kxmodel user='" + strSecret + " x'",
       {},
       strAnyUser,
       "password authentication failed for user \"<user>\""},
      {"PGUSER",
       "host=127.0.0.1" + strPort + " dbname=kxmodel",
       {{"PGUSER", strSecret}},
       strAnyUser,
       "password authentication failed for user \"<PGUSER>\""},
      {"a host address libpq cannot read",
       "hostaddr=" + strSecret + strPort + " user=kxreader dbname=kxmodel",
       {},
       "",
       "could not parse network address \"<hostaddr>\""},
      {"a socket folder",
       "host=/nonexistent/" + strSecret + strPort + " user=kxreader dbname=kxmodel",
       {},
       "",
       "cannot connect"},
      {"a service and its file",
       "service=" + strSecret + " user=kxreader dbname=kxmodel",
       {{"PGSERVICEFILE", "/nonexistent/" + strSecret + ".conf"}},
       "",
       "<PGSERVICEFILE>"},
      {"a setting in the options",
       "host=127.0.0.1" + strPort + " user=kxreader dbname=kxmodel options='-c work_mem=" + strSecret + "'",
       {},
       "",
       "invalid value for parameter \"<options>\""},
      // PGOPTIONS is used as libpq would use it, beside the plug-in's own settings.
      {"a setting in PGOPTIONS",
       "host=127.0.0.1" + strPort + " user=kxreader dbname=kxmodel",
       {{"PGOPTIONS", "-c work_mem=" + strSecret}},
       "",
       "invalid value for parameter \"<PGOPTIONS>\""},
      {"PGPASSFILE open to others",
       "host=127.0.0.1" + strPort + " user=kxreader dbname=kxmodel",
       {{"PGPASSFILE", openFile.string()}},
       "",
       "no password supplied (the password file (PGPASSFILE) is not read"},
      {"PGPASSFILE a folder",
       "host=127.0.0.1" + strPort + " user=kxreader dbname=kxmodel",
       {{"PGPASSFILE", folder.string()}},
       "",
       "no password supplied (the password file (PGPASSFILE) is not read"},
      {"passfile open to others",
       "host=127.0.0.1" + strPort + " user=kxreader dbname=kxmodel passfile=" + openFile.string(),
       {},
       "",
       "no password supplied (the password file (passfile) is not read"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.pszCase);
    std::vector<std::unique_ptr<CScopedEnv>> env;
    for (const auto& [pszName, strValue] : test.env) env.push_back(std::make_unique<CScopedEnv>(pszName, strValue));
    if (test.strPassFile.empty()) {
      ASSERT_TRUE(m_cluster.WritePassFile(m_passFile.string(), m_cluster.ReaderPassword()));
    } else {
      ASSERT_TRUE(WriteFileText(m_passFile, test.strPassFile));
      ASSERT_EQ(0, chmod(m_passFile.c_str(), 0600));
    }
    ASSERT_TRUE(WriteServerSettings(m_root.Path(), test.strConnection, 2, 2));
    ExpectFault(test.pszWhy, 2);
    EXPECT_EQ(std::string::npos, m_strStderr.find(strSecret)) << m_strStderr;
    m_strStderr.clear();
  }
}

// Several hosts: each host's attempt has ConnectTimeout of its own, so a silent host hands over to
// the next one, and the launch waits at most the hosts' count times the bound.
TEST_F(PostgresFaultsTest, ASilentHostHandsOverToTheNextOne) {
  CLoopbackPort refusing(false);
  CLoopbackPort silent(true);
  CLoopbackPort silentToo(true);
  // A host that never completes the connection: its listen queue of one is full, so the system
  // drops further requests.
  int fdFull = BindLoopback(0, false);
  ASSERT_LE(0, fdFull);
  ASSERT_EQ(0, listen(fdFull, 0));
  int fdQueued = ConnectLoopback(BoundPort(fdFull));
  ASSERT_LE(0, fdQueued);
  const std::string strServer = std::to_string(m_cluster.Port());
  // Where the lists come from: host and port, hostaddr and port, or PGHOST and PGPORT.
  enum class EForm { kHosts, kAddresses, kEnvironment };
  const struct {
    const char* pszCase;
    std::vector<int> ports;  // 0: the server
    int nCount;
    EForm form;
    const char* pszMore;  // further keywords of the connection string
  } cases[] = {
      {"silent, then the server", {silent.Port(), 0}, 3, EForm::kHosts, ""},
      {"not completing, then the server", {BoundPort(fdFull), 0}, 3, EForm::kHosts, ""},
      {"refusing, silent, not completing, then the server",
       {refusing.Port(), silent.Port(), BoundPort(fdFull), 0},
       3,
       EForm::kHosts,
       ""},
      {"addresses: silent, silent, then the server", {silent.Port(), silentToo.Port(), 0}, 3, EForm::kAddresses, ""},
      {"PGHOST and PGPORT: silent, then the server", {silent.Port(), 0}, 3, EForm::kEnvironment, ""},
      {"silent, then the server, a primary asked for",
       {silent.Port(), 0},
       3,
       EForm::kHosts,
       " target_session_attrs=primary"},
      {"silent, silent", {silent.Port(), silentToo.Port()}, 0, EForm::kHosts, ""},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.pszCase);
    std::string strHosts, strPorts;
    for (int nPort : test.ports) {
      strHosts += (strHosts.empty() ? "" : ",") + std::string("127.0.0.1");
      strPorts += (strPorts.empty() ? "" : ",") + (nPort != 0 ? std::to_string(nPort) : strServer);
    }
    const bool bEnvironment = test.form == EForm::kEnvironment;
    CScopedEnv hostEnv("PGHOST", bEnvironment ? std::optional<std::string>(strHosts) : std::nullopt);
    CScopedEnv portEnv("PGPORT", bEnvironment ? std::optional<std::string>(strPorts) : std::nullopt);
    std::string strLists = test.form == EForm::kHosts       ? "host=" + strHosts + " port=" + strPorts + " "
                           : test.form == EForm::kAddresses ? "hostaddr=" + strHosts + " port=" + strPorts + " "
                                                            : "";
    ASSERT_TRUE(WriteServerSettings(m_root.Path(), strLists + "user=kxreader dbname=kxmodel" + test.pszMore, 1, 2));
    const double dBound = 1.0 * static_cast<double>(test.ports.size()) + 1.0;
    if (test.nCount == 0) {
      ExpectFault("no connection within 1 s (ConnectTimeout)", dBound);
      continue;
    }
    LaunchOutcome outcome = TimedLaunch();
    EXPECT_EQ(test.nCount, outcome.nCount);
    EXPECT_EQ(std::vector<std::string>{}, outcome.stderrLines);
    EXPECT_LE(outcome.dSeconds, dBound);
  }
  close(fdQueued);
  close(fdFull);
}

TEST_F(PostgresFaultsTest, AServerStoppedBetweenTwoLaunchesEmptiesOnlyTheLaunchInBetween) {
  ASSERT_TRUE(WriteServerSettings(m_root.Path(), m_cluster.ReaderConnection("kxmodel"), 2, 2));
  EXPECT_EQ(3, TimedLaunch().nCount);
  ASSERT_TRUE(m_cluster.Stop());
  ExpectFault("cannot connect", 2);
  ASSERT_TRUE(m_cluster.Start()) << m_cluster.Error();
  EXPECT_EQ(3, TimedLaunch().nCount);
}

// sslmode=verify-full with sslrootcert, the README's setting: the server must hold a certificate of
// that authority for the name or address connected to.
TEST_F(PostgresFaultsTest, VerifyFullAcceptsOnlyAServerItsRootCertifiesForTheAddress) {
  CTempFolder certs("frcerts.");
  ASSERT_TRUE(MakeCertificates(certs.Path())) << ReadFileText(certs.Path() / "openssl.log");
  ASSERT_TRUE(m_cluster.EnableTls((certs.Path() / "server.crt").string(), (certs.Path() / "server.key").string()))
      << m_cluster.Error();
  const std::string strPort = " port=" + std::to_string(m_cluster.Port());
  const std::string strRest = " user=kxreader dbname=kxmodel sslmode=verify-full sslrootcert=";
  const std::string strCa = (certs.Path() / "ca.crt").string();

  ASSERT_TRUE(WriteServerSettings(m_root.Path(), "host=127.0.0.1" + strPort + strRest + strCa, 2, 2));
  EXPECT_EQ(3, TimedLaunch().nCount);
  ASSERT_TRUE(WriteServerSettings(m_root.Path(),
                                  "host=127.0.0.1" + strPort + strRest + (certs.Path() / "other.crt").string(), 2, 2));
  ExpectFault("certificate verify failed", 2);
  ASSERT_TRUE(
      WriteServerSettings(m_root.Path(), "host=localhost hostaddr=127.0.0.1" + strPort + strRest + strCa, 2, 2));
  ExpectFault("does not match host name \"<host>\"", 2);

  ASSERT_TRUE(m_cluster.Stop());
  int nEncrypted = 0;
  for (const std::string& strLine : m_cluster.LogLines()) {
    nEncrypted += strLine.rfind("kxreader@kxmodel ", 0) == 0 &&
                  strLine.find("connection authorized") != std::string::npos &&
                  strLine.find("SSL enabled") != std::string::npos;
  }
  EXPECT_EQ(1, nEncrypted) << "the one launch that connected did so over TLS";
}

// The server's statement log: one connection per launch, and on it only the catalogue's
// statement, read-only; writes sent through the class are refused by the server.
TEST_F(PostgresFaultsTest, OneConnectionAndOnlyTheCatalogueStatementReachTheServer) {
  ASSERT_TRUE(WriteServerSettings(m_root.Path(), m_cluster.ReaderConnection("kxmodel")));
  ASSERT_EQ(3, TimedLaunch().nCount);
  ASSERT_TRUE(m_cluster.Stop());  // every session's lines are logged once the server has ended
  std::vector<std::string> statements;
  int nConnections = 0;
  for (const std::string& strLine : m_cluster.LogLines()) {
    if (strLine.rfind("kxreader@kxmodel ", 0) != 0) continue;
    if (strLine.find("connection authorized") != std::string::npos) ++nConnections;
    size_t nAt = strLine.find("execute <unnamed>: ");
    if (nAt == std::string::npos) nAt = strLine.find("statement: ");
    if (nAt != std::string::npos) statements.push_back(strLine.substr(strLine.find(": ", nAt) + 2));
  }
  EXPECT_EQ(1, nConnections);
  EXPECT_EQ(std::vector<std::string>{"select F1001_GROUPCODE,F1001_GROUPDESC,F1001_GROUPNO from dbo.TB1001_GROUP "
                                     "where F1005_DEVTYPEID=201 and F1001_GROUPCODE<>'0' order by F1001_GROUPNO"},
            statements);
  ASSERT_TRUE(m_cluster.Start()) << m_cluster.Error();

  const struct {
    const char* pszStatement;
    const char* pszWhy;
  } writes[] = {
      {"delete from KXMODEL.dbo.TB1001_GROUP", "read-only transaction"},
      {"select 1 from KXMODEL.dbo.TB1001_GROUP; delete from KXMODEL.dbo.TB1001_GROUP", "multiple commands"},
      {"select * from kxmodel.DBO.TB9999_MISSING", "tb9999_missing"},
  };
  for (const auto& write : writes) {
    SCOPED_TRACE(write.pszStatement);
    CKX_DBOption dboption;
    EXPECT_EQ(0, dboption.BeginSelectRcdSet(write.pszStatement, 101));
    EXPECT_EQ(0, dboption.GetRcdCount());
    EXPECT_NE(std::string::npos, std::string(dboption.GetLastErrorText()).find(write.pszWhy))
        << dboption.GetLastErrorText();
  }
  CKX_DBOption dboption;
  EXPECT_EQ(1, dboption.BeginSelectRcdSet("select F1001_GROUPCODE, null from kxmodel.dbo.TB1001_GROUP", 101));
  EXPECT_EQ(3, dboption.GetRcdCount()) << "nothing was deleted";
  EXPECT_STREQ("", dboption.GetLastErrorText());
  EXPECT_EQ(nullptr, dboption.GetColVal(0, 1, nullptr)) << "NULL cell";
}

}  // namespace
}  // namespace frtest
