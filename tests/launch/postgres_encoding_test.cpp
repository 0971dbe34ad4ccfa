// Texts of the model database reach the catalogue as UTF-8 whatever the server's database is encoded
// in and whatever encoding the environment or the connection string ask for: the catalogue of a
// server's rows is byte for byte the one of the same rows in SQLite.
#include <cstring>
#include <map>
#include <memory>

#include "support/child_process.h"
#include "tests/launch/launch_fixture.h"
#include "tests/launch/postgres_model.h"

namespace frtest {
namespace {

namespace fs = std::filesystem;

// Characters of GB2312, so that an EUC_CN database can hold them; the descriptions are longer than
// the field, so the cut must fall on a whole UTF-8 character.
std::vector<GroupRow> ChineseRows() {
  return {
      {3, "FR主变3", "220kV 主变压器差动保护录波器 第三套 高压侧 中压侧 低压侧 电流电压 故障录波", 201},
      {1, "FR02", "1号主变 Transformer T1 recorder", 201},
      {2, "线路甲", "母线保护 110kV Ⅰ段", 201},
      {4, "其他", "非录波装置", 105},
  };
}

// Characters of Latin-1, with a description longer than the field.
std::vector<GroupRow> LatinRows() {
  return {
      {1,
       "Gruppe \xc3\x9c"
       "bergabe",
       "Stra\xc3\x9f"
       "e \xc3\xa9t\xc3\xa9 \xc3\xa0 \xc3\xb1 "
       "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
       "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
       "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
       "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9 Ende",
       201},
      {2, "\xc3\xb1", "Transformator T1", 201},
  };
}

// A Hangul syllable: neither GB2312 nor GBK has it.
std::vector<GroupRow> RowsWithHangul() {
  std::vector<GroupRow> rows = ChineseRows();
  rows.push_back({5, "FR한", "변전소 한 recorder", 201});
  return rows;
}

// The catalogue as the user-interface library reads it: the count and every entry, byte for byte.
std::string CatalogueBytes(const FR_GROUP_TABLE& table) {
  return std::string(reinterpret_cast<const char*>(&table), offsetof(FR_GROUP_TABLE, groups) + sizeof(table.groups));
}

class PostgresEncodingTest : public LaunchTest {
 protected:
  void SetUp() override {
    LaunchTest::SetUp();
    AddUiLibrary("faultRecorduid.dll");
    ASSERT_EQ("", m_cluster.Error());
    ASSERT_TRUE(m_cluster.WritePassFile(m_passFile.string(), m_cluster.ReaderPassword()));
  }
  // The catalogue a launch gives from the SQLite file, or from the server, with nothing on standard error.
  std::string LaunchedCatalogue(bool bServer, const std::string& strConnection = "") {
    fs::path settings = m_root.Path() / "cfg" / "ModelDatabase.ini";
    if (bServer) {
      EXPECT_TRUE(WriteServerSettings(m_root.Path(), strConnection));
    } else {
      fs::remove(settings);
    }
    std::vector<std::string> stderrLines;
    EXPECT_EQ(1, LaunchKeepingStderr(stderrLines));
    EXPECT_EQ(std::vector<std::string>{}, stderrLines);
    return m_pPlug != nullptr ? CatalogueBytes(m_pPlug->m_groupTable) : std::string();
  }

  CPostgresCluster m_cluster;
  CTempFolder m_private{"frpass."};
  fs::path m_passFile = m_private.Path() / "pgpass";
  CScopedEnv m_passEnv{"PGPASSFILE", m_passFile.string()};
};

TEST_F(PostgresEncodingTest, TheServerGivesTheCatalogueOfTheSameRowsInSqlite) {
  const std::string strReader = m_cluster.ReaderConnection("kxmodel");
  const struct {
    const char* pszCase;
    const char* pszDatabaseEncoding;
    std::vector<GroupRow> rows;
    std::optional<std::string> clientEncoding;  // PGCLIENTENCODING
    std::string strConnection;
  } cases[] = {
      {"UTF8 database", "UTF8", RowsWithHangul(), std::nullopt, strReader},
      {"EUC_CN database", "EUC_CN", ChineseRows(), std::nullopt, strReader},
      {"EUC_CN database, PGCLIENTENCODING=GBK", "EUC_CN", ChineseRows(), "GBK", strReader},
      {"a character GBK lacks, PGCLIENTENCODING=GBK", "UTF8", RowsWithHangul(), "GBK", strReader},
      {"PGCLIENTENCODING=SQL_ASCII", "EUC_CN", ChineseRows(), "SQL_ASCII", strReader},
      {"client_encoding in the connection string", "UTF8", RowsWithHangul(), std::nullopt,
       strReader + " client_encoding=LATIN1"},
      {"client_encoding in the options", "EUC_CN", ChineseRows(), std::nullopt,
       strReader + " options='-c client_encoding=GBK'"},
      {"client_encoding=auto", "EUC_CN", ChineseRows(), std::nullopt, strReader + " client_encoding=auto"},
      {"LATIN1 database", "LATIN1", LatinRows(), std::nullopt, strReader},
      {"LATIN1 database, PGCLIENTENCODING=GBK", "LATIN1", LatinRows(), "GBK", strReader},
  };
  std::string strDatabaseEncoding;
  for (const auto& test : cases) {
    SCOPED_TRACE(test.pszCase);
    WriteGroups(test.rows);
    const std::string strExpected = LaunchedCatalogue(false);
    ASSERT_NE(0, m_pPlug->m_groupTable.count);
    if (strDatabaseEncoding != test.pszDatabaseEncoding) {
      ASSERT_EQ("", m_cluster.MakeModelDatabase(test.pszDatabaseEncoding));
      strDatabaseEncoding = test.pszDatabaseEncoding;
    }
    ASSERT_EQ("", MakeModelTable(m_cluster, test.rows));
    CScopedEnv clientEncoding("PGCLIENTENCODING", test.clientEncoding);
    EXPECT_EQ(strExpected, LaunchedCatalogue(true, test.strConnection));
  }
}

// An SQL_ASCII database holds bytes in no known encoding (GBK ones, at many sites): the server cannot
// convert them, so they are taken as they are, as SQLite gives them.
TEST_F(PostgresEncodingTest, AnSqlAsciiDatabaseGivesItsBytesAsSqliteDoes) {
  const std::vector<GroupRow> rows = {
      // GBK: "FR" and a character, then a description longer than the field.
      {1, "FR\xc4\xe3",
       "\xd6\xf7\xb1\xe4\xd1\xb9\xc6\xf7\xb2\xee\xb6\xaf\xb1\xa3\xbb\xa4\xc2\xbc\xb2\xa8\xc6\xf7"
       "\xb5\xda\xc8\xfd\xcc\xd7\xb8\xdf\xd1\xb9\xb2\xe0\xd6\xd0\xd1\xb9\xb2\xe0\xb5\xcd\xd1\xb9"
       "\xb2\xe0\xb5\xe7\xc1\xf7\xb5\xe7\xd1\xb9\xb9\xca\xd5\xcf\xc2\xbc\xb2\xa8\xd6\xf7\xb1\xe4"
       "\xd1\xb9\xc6\xf7\xb2\xee\xb6\xaf",
       201},
      // UTF-8.
      {2, "FR\xe4\xb8\xbb", "\xe4\xb8\xbb\xe5\x8f\x98 T1", 201},
  };
  WriteGroups(rows);
  const std::string strExpected = LaunchedCatalogue(false);
  ASSERT_EQ(2, m_pPlug->m_groupTable.count);
  ASSERT_EQ("", m_cluster.MakeModelDatabase("SQL_ASCII"));
  ASSERT_EQ("", m_cluster.Exec("kxmodel", "DROP TABLE IF EXISTS dbo.TB1001_GROUP; " + ReadFileText(FR_PG_SCHEMA_FILE)));
  {
    // The support's sessions speak UTF-8, which the server would check these bytes against.
    std::unique_ptr<CPostgresCluster::CSession> pSession = m_cluster.OpenSession("kxmodel");
    ASSERT_EQ("", pSession->Exec("SET client_encoding TO SQL_ASCII"));
    for (const GroupRow& row : rows) {
      ASSERT_EQ("", pSession->Exec("insert into dbo.TB1001_GROUP (F1001_GROUPNO, F1001_GROUPCODE, F1001_GROUPDESC, "
                                   "F1005_DEVTYPEID) values ($1, $2, $3, $4)",
                                   {std::to_string(row.nGroupNo), row.code, row.desc, std::to_string(row.nDevTypeId)}));
    }
  }
  for (std::optional<std::string> clientEncoding : {std::optional<std::string>(), std::optional<std::string>("GBK")}) {
    SCOPED_TRACE(clientEncoding.value_or("PGCLIENTENCODING unset"));
    CScopedEnv clientEncodingEnv("PGCLIENTENCODING", clientEncoding);
    EXPECT_EQ(strExpected, LaunchedCatalogue(true, m_cluster.ReaderConnection("kxmodel")));
  }
}

// Runs fr_samplegen with these arguments and extra environment; its exit code, its output into strOutput.
int RunSampleGenerator(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                       std::string& strOutput) {
  std::vector<std::string> argv = {FR_SAMPLEGEN_FILE};
  argv.insert(argv.end(), args.begin(), args.end());
  CChildProcess child;
  if (!child.Start(argv, env)) return -1;
  strOutput = child.ReadAll();
  return child.Wait();
}

// The sample generator fills a database of another encoding than UTF-8 with the texts it means,
// whatever PGCLIENTENCODING says.
TEST_F(PostgresEncodingTest, TheSampleGeneratorFillsAnEucCnDatabase) {
  CTempFolder scratch("frsample.");
  fs::create_directories(m_root.Path() / "data");
  std::string strOutput;
  ASSERT_EQ(0, RunSampleGenerator({"--data", scratch.Path().string(), "--db",
                                   (m_root.Path() / "data" / "KXMODEL.db").string()},
                                  {}, strOutput))
      << strOutput;
  const std::string strExpected = LaunchedCatalogue(false);
  ASSERT_NE(0, m_pPlug->m_groupTable.count);
  ASSERT_NE(nullptr, std::strstr(m_pPlug->m_groupTable.groups[0].desc, "1\xe5\x8f\xb7\xe4\xb8\xbb\xe5\x8f\x98"))
      << "the sample groups hold texts outside ASCII";
  ASSERT_EQ("", m_cluster.MakeModelDatabase("EUC_CN"));
  for (const char* pszClientEncoding : {"", "GBK"}) {
    SCOPED_TRACE(pszClientEncoding);
    std::map<std::string, std::string> env;
    if (pszClientEncoding[0] != '\0') env["PGCLIENTENCODING"] = pszClientEncoding;
    ASSERT_EQ(0, RunSampleGenerator({"--data", scratch.Path().string(), "--postgresql",
                                     m_cluster.AdminConnection("kxmodel")},
                                    env, strOutput))
        << strOutput;
    EXPECT_EQ(strExpected, LaunchedCatalogue(true, m_cluster.ReaderConnection("kxmodel")));
  }
}

}  // namespace
}  // namespace frtest
