// CKX_DBOption on real SQLite files below a temporary KXROOT: rows, cells, the name mapping, failures
// and the line on standard error that says why.
#include "platform/kx_dboption.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <filesystem>

#include "tests/launch/launch_support.h"
#include "tests/support/captured_output.h"

namespace {

// Column order matters to the cell tests below: 0 is the code, 1 the description, 2 the number.
const char kSelectGroups[] =
    "select F1001_GROUPCODE,F1001_GROUPDESC,F1001_GROUPNO from KXMODEL.dbo.TB1001_GROUP order by F1001_GROUPNO";

// The members depend on their order: m_env and m_dbPath are both built from m_root, so the folder
// has to be declared first and is destroyed last.
class KxDbOptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The rows go in as 2, 1, 5000000000, so a result in insertion order would fail the ordering
    // test. G1 carries a NULL description, G3 a number too large for 32 bits and a description
    // that reads like a qualified table name; separate tests rely on each of these.
    ASSERT_EQ("", frtest::MakeModelDatabase(m_dbPath, {{2, "G2", "second", 201},
                                                       {1, "G1", std::nullopt, 201},
                                                       {5000000000LL, "G3", "KXMODEL.dbo.TB1001_GROUP", 7}}));
  }
  // Each call uses a new object, so no earlier result can leak into the count. The return value of
  // BeginSelectRcdSet is ignored: a refused statement and one that matches nothing both count as 0
  // here.
  int RowsOf(const char* pszStatement) {
    CKX_DBOption dboption;
    dboption.BeginSelectRcdSet(pszStatement, 101);
    return dboption.GetRcdCount();
  }
  CTempFolder m_root{"frlaunch."};
  CScopedEnv m_env{"KXROOT", m_root.Path().string()};
  std::filesystem::path m_dbPath = m_root.Path() / "data" / "KXMODEL.db";
};

TEST_F(KxDbOptionTest, RowsInStatementOrderWithTheirCells) {
  CKX_DBOption dboption;
  EXPECT_EQ(1, dboption.BeginSelectRcdSet(kSelectGroups, 101));
  ASSERT_EQ(3, dboption.GetRcdCount());
  // Starting at -1 shows that the length is really written, since -1 is not a valid length.
  int nLen = -1;
  EXPECT_STREQ("G1", dboption.GetColVal(0, 0, &nLen));
  EXPECT_EQ(2, nLen);
  // The length held 2 from the cell before, so reading 0 afterwards proves that a NULL cell resets
  // it.
  EXPECT_EQ(nullptr, dboption.GetColVal(0, 1, &nLen)) << "NULL cell";
  EXPECT_EQ(0, nLen);
  EXPECT_EQ(1, dboption.GetIntVal(0, 2));
  EXPECT_STREQ("second", dboption.GetColVal(1, 1, nullptr));
  EXPECT_STREQ("2", dboption.GetColVal(1, 2, nullptr)) << "numbers read as text";
  // The stored 5000000000 is above 2147483647. Plain truncation to 32 bits would give 705032704
  // instead of the limit.
  EXPECT_EQ(INT32_MAX, dboption.GetIntVal(2, 2)) << "clamped to 32 bits";
  EXPECT_EQ(0, dboption.GetIntVal(0, 1)) << "NULL reads 0";
  // Ending the select drops the rows: cell (0, 0), which held "G1" above, now answers null.
  dboption.EndSelectRcdSet();
  EXPECT_EQ(0, dboption.GetRcdCount());
  EXPECT_EQ(nullptr, dboption.GetColVal(0, 0, nullptr));
}

TEST_F(KxDbOptionTest, CellsOutOfRangeAnswerNullAndZero) {
  CKX_DBOption dboption;
  dboption.BeginSelectRcdSet(kSelectGroups, 101);
  // Three rows and three columns make 0 to 2 the valid indexes, so {3, 0} and {0, 3} lie just past
  // the end. The INT_MAX and INT_MIN pairs would overflow a cell offset calculated before the
  // bounds are checked.
  const int cells[][2] = {{-1, 0}, {3, 0}, {0, -1}, {0, 3}, {INT_MAX, INT_MAX}, {INT_MIN, 0}};
  for (const auto& cell : cells) {
    SCOPED_TRACE(testing::Message() << cell[0] << "," << cell[1]);
    int nLen = -1;
    EXPECT_EQ(nullptr, dboption.GetColVal(cell[0], cell[1], &nLen));
    EXPECT_EQ(0, nLen);
    EXPECT_EQ(0, dboption.GetIntVal(cell[0], cell[1]));
  }
}

TEST_F(KxDbOptionTest, IntegersFromText) {
  EXPECT_EQ(1, RowsOf("select F1001_GROUPCODE from KXMODEL.dbo.TB1001_GROUP where F1001_GROUPNO=2"));
  CKX_DBOption dboption;
  // The values are constants, but the statement still has to name a table through its database,
  // because one that names no database gives no rows. Without "limit 1" the constants would come
  // back once for each of the three groups.
  dboption.BeginSelectRcdSet("select '12abc', 'x', -3000000000 from KXMODEL.dbo.TB1001_GROUP limit 1", 101);
  // Leading digits count and the rest is dropped, so '12abc' gives 12, while 'x' has no digits and
  // gives 0. The value -3000000000 lies below -2147483648 and stops at that lower limit.
  EXPECT_EQ(12, dboption.GetIntVal(0, 0));
  EXPECT_EQ(0, dboption.GetIntVal(0, 1));
  EXPECT_EQ(INT32_MIN, dboption.GetIntVal(0, 2));
}

TEST_F(KxDbOptionTest, QualifiedNameInsideLiteralsAndCommentsStays) {
  // G3's description equals this literal exactly. Were the name inside the quotes rewritten like
  // the table name, the comparison would match no row and the count would be 0.
  EXPECT_EQ(1, RowsOf("select 1 from KXMODEL.dbo.TB1001_GROUP where F1001_GROUPDESC='KXMODEL.dbo.TB1001_GROUP'"));
  // Names in comments must not count as databases either: OTHER or X beside KXMODEL would make
  // this a statement over two databases, which gives no rows.
  EXPECT_EQ(1, RowsOf("select 1 from KXMODEL.dbo.TB1001_GROUP /* OTHER.dbo.T */ where F1001_GROUPNO=1 -- X.dbo.Y"));
}

TEST_F(KxDbOptionTest, OneDatabasePerStatement) {
  // With OTHER.db in place, the second statement cannot fail for want of a file; only the mix of
  // two databases is left as the reason. A join that ran would give 3 x 3 = 9 rows.
  std::filesystem::copy_file(m_dbPath, m_root.Path() / "data" / "OTHER.db");
  EXPECT_EQ(3, RowsOf("select 1 from OTHER.dbo.TB1001_GROUP"));
  EXPECT_EQ(0, RowsOf("select 1 from OTHER.dbo.TB1001_GROUP, KXMODEL.dbo.TB1001_GROUP"));
}

TEST_F(KxDbOptionTest, StatementsThatGiveNoRows) {
  const char* statements[] = {
      "select 1",                                                      // no database named
      "select * from TB1001_GROUP",                                    // unqualified
      "select * from KXMODEL..TB1001_GROUP",                           // not the exact form
      "select * from KXMODEL.sys.TB1001_GROUP",                        // another schema
      "select * from X.KXMODEL.dbo.TB1001_GROUP",                      // four parts
      "select * from KXMODEL.dbo.TB1001_GROUP.F1001_GROUPNO",          // four parts
      "select * from \"KXMODEL\".dbo.TB1001_GROUP",                    // quoted database
      "select * from KXMODEL.dbo.TB9999_MISSING",                      // missing table
      "select nonsense( from KXMODEL.dbo.TB1001_GROUP",                // syntax error
      "select * from OTHER.dbo.TB1001_GROUP",                          // no such database file
      "select * from KXMODEL.dbo.TB1001_GROUP where F1001_GROUPNO<0",  // empty result
      "",
  };
  for (const char* pszStatement : statements) {
    SCOPED_TRACE(pszStatement);
    EXPECT_EQ(0, RowsOf(pszStatement));
    CKX_DBOption dboption;
    // The capture starts after RowsOf has run the same statement once, so it holds only what the
    // second run writes.
    CCapturedOutput stderrText;
    dboption.BeginSelectRcdSet(pszStatement, 101);
    // The condition F1001_GROUPNO<0 marks the one statement in the list that is valid and simply
    // matches nothing.
    bool bRan = std::string(pszStatement).find("F1001_GROUPNO<0") != std::string::npos;
    EXPECT_EQ(bRan, std::string(dboption.GetLastErrorText()).empty())
        << "only a statement that ran, with no rows, leaves no reason: " << dboption.GetLastErrorText();
    // A failure writes exactly one line, the prefix followed by the same text that
    // GetLastErrorText returns. The statement that ran writes nothing, so the expected list stays
    // empty.
    std::vector<std::string> expected;
    if (!bRan) expected.push_back(std::string("KX_DBOption: ") + dboption.GetLastErrorText());
    EXPECT_EQ(expected, stderrText.Lines());
  }
  CKX_DBOption dboption;
  CCapturedOutput stderrText;
  EXPECT_EQ(0, dboption.BeginSelectRcdSet(nullptr, 101));
  EXPECT_EQ(std::vector<std::string>{"KX_DBOption: no statement"}, stderrText.Lines());
  // One statement above named OTHER. SQLite's default open mode creates a missing file, so this
  // holds only if the database is opened without that.
  EXPECT_FALSE(std::filesystem::exists(m_root.Path() / "data" / "OTHER.db")) << "opening creates no file";
}

TEST_F(KxDbOptionTest, NothingIsWritten) {
  std::filesystem::path attached = m_root.Path() / "x.db";
  // Three routes to a write: a delete on its own, a delete behind a harmless select, and an
  // attach, which could create a new file. The attach takes its path from a subselect so that the
  // statement names KXMODEL and is not turned away merely for naming no database.
  const std::string statements[] = {
      "delete from KXMODEL.dbo.TB1001_GROUP",
      "select 1 from KXMODEL.dbo.TB1001_GROUP; delete from KXMODEL.dbo.TB1001_GROUP",
      "attach (select '" + attached.string() + "' from KXMODEL.dbo.TB1001_GROUP limit 1) as x",
  };
  // Comparing the whole file before and after also catches changes that would leave the row count
  // at 3.
  std::string strBefore = ReadFileText(m_dbPath);
  for (const std::string& strStatement : statements) {
    SCOPED_TRACE(strStatement);
    EXPECT_EQ(0, RowsOf(strStatement.c_str()));
  }
  EXPECT_EQ(3, RowsOf(kSelectGroups));
  EXPECT_EQ(strBefore, ReadFileText(m_dbPath));
  EXPECT_FALSE(std::filesystem::exists(attached));
}

TEST_F(KxDbOptionTest, MissingDatabaseOrRootGivesNoRowsAndCreatesNothing) {
  std::filesystem::remove(m_dbPath);
  EXPECT_EQ(0, RowsOf(kSelectGroups));
  EXPECT_FALSE(std::filesystem::exists(m_dbPath));
  // A file that exists but is not SQLite must end like a missing one, with no rows.
  WriteFileText(m_dbPath, "not a database at all");
  EXPECT_EQ(0, RowsOf(kSelectGroups));
  // KXROOT is tried both with no value and with an empty one.
  for (std::optional<std::string> root : {std::optional<std::string>(), std::optional<std::string>("")}) {
    CScopedEnv unset("KXROOT", root);
    EXPECT_EQ(0, RowsOf(kSelectGroups));
  }
}

// Which backend a database name gets, and settings that read nothing; no server is reached here.
TEST_F(KxDbOptionTest, TheSettingsFileChoosesTheBackendPerDatabase) {
  // The text is distinctive so that a search for it cannot match by chance. It must appear neither
  // in the error text nor on standard error.
  const std::string strSecret = "s3cret-in-the-file";
  // Three rows mean that SQLite served the statement; 0 means that the settings were refused. An
  // empty pszWhy is found in any text, so the working cases are judged by their rows and by the
  // absence of output.
  const struct {
    const char* pszCase;
    std::string strSettings;
    int nRows;
    const char* pszWhy;
  } cases[] = {
      {"no settings file", "", 3, ""},
      {"SQLite named", "[kxmodel]\nBackend=SQLite\n", 3, ""},
      {"another database's section", "[OTHER]\nBackend=postgresql\nConnection=host=127.0.0.1 port=1\n", 3, ""},
      {"a misspelt backend reads nothing", "[KXMODEL]\nBackend=postgres\n", 0, "unknown Backend \"postgres\""},
      {"a password in the connection string",
       "[KXMODEL]\nBackend=postgresql\nConnection=host=127.0.0.1 port=1 password=" + strSecret + "\n", 0,
       "holds a password"},
      {"a password in a connection URI",
       "[KXMODEL]\nBackend=postgresql\nConnection=postgresql://kxreader:" + strSecret + "@127.0.0.1:1/kxmodel\n", 0,
       "holds a password"},
      {"a connection string libpq cannot read",
       "[KXMODEL]\nBackend=postgresql\nConnection=host=127.0.0.1 " + strSecret + "\n", 0,
       "not a connection string libpq can read"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.pszCase);
    // Removing the previous case's file keeps the cases independent; empty strSettings means that
    // no file is written at all.
    std::filesystem::remove(m_root.Path() / "cfg" / "ModelDatabase.ini");
    if (!test.strSettings.empty()) {
      ASSERT_TRUE(WriteFileText(m_root.Path() / "cfg" / "ModelDatabase.ini", test.strSettings));
    }
    CKX_DBOption dboption;
    CCapturedOutput stderrText;
    dboption.BeginSelectRcdSet(kSelectGroups, 101);
    EXPECT_EQ(test.nRows, dboption.GetRcdCount());
    std::string strWhy = dboption.GetLastErrorText();
    EXPECT_NE(std::string::npos, strWhy.find(test.pszWhy)) << strWhy;
    EXPECT_EQ(std::string::npos, strWhy.find(strSecret)) << strWhy;
    std::vector<std::string> lines = stderrText.Lines();
    // No rows must come with exactly one line of explanation, and three rows with none.
    ASSERT_EQ(test.nRows == 0 ? 1u : 0u, lines.size());
    if (!lines.empty()) {
      // Calling rfind with position 0 can match only at the start, so this tests the prefix.
      EXPECT_EQ(0u, lines[0].rfind("KX_DBOption: model database KXMODEL", 0)) << lines[0];
      EXPECT_NE(std::string::npos, lines[0].find(test.pszWhy)) << lines[0];
      EXPECT_EQ(std::string::npos, lines[0].find(strSecret)) << lines[0];
    }
  }
}

// One object is reused without EndSelectRcdSet in between. The count goes from 3 to 1 to 0: a new
// select replaces the rows, and a failing one clears them rather than leaving "G2" readable.
TEST_F(KxDbOptionTest, NewSelectReplacesTheResult) {
  CKX_DBOption dboption;
  dboption.BeginSelectRcdSet(kSelectGroups, 101);
  ASSERT_EQ(3, dboption.GetRcdCount());
  dboption.BeginSelectRcdSet("select F1001_GROUPCODE from KXMODEL.dbo.TB1001_GROUP where F1001_GROUPNO=2", 101);
  ASSERT_EQ(1, dboption.GetRcdCount());
  EXPECT_STREQ("G2", dboption.GetColVal(0, 0, nullptr));
  dboption.BeginSelectRcdSet("select broken", 101);
  EXPECT_EQ(0, dboption.GetRcdCount());
}

}  // namespace
