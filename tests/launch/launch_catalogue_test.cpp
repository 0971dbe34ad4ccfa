// The recorder group catalogue from a real SQLite model database: the statement, selection,
// order, the 64-group bound, the cuts of code and description, and a missing database.
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "tests/launch/launch_fixture.h"

namespace frtest {
namespace {

namespace fs = std::filesystem;

// Each test starts with a user-interface library under this name beside the module. The settings
// written by the base SetUp name no library, and launches with those settings succeed with this
// copy.
class LaunchCatalogueTest : public LaunchTest {
 protected:
  void SetUp() override {
    LaunchTest::SetUp();
    AddUiLibrary("faultRecorduid.dll");
  }
  // The reference points into the live plug-in object, so it must be fetched again after
  // DestroyPlugIn and CreatePlugIn, and it cannot be used before the first launch has set m_pPlug.
  const FR_GROUP_TABLE& Table() const { return m_pPlug->m_groupTable; }
};

TEST_F(LaunchCatalogueTest, SeventyGroupsGiveTheSixtyFourLowestInOrder) {
  std::vector<GroupRow> rows = NumberedGroups(70);
  // Shuffling stops insertion order from passing for number order, and the fixed seed makes a
  // failure repeatable.
  std::shuffle(rows.begin(), rows.end(), std::mt19937(7));
  WriteGroups(rows);
  ASSERT_EQ(1, Launch());
  ASSERT_EQ(64, Table().count);
  for (int i = 0; i < 64; ++i) {
    SCOPED_TRACE(i);
    // Index 0 holds group 1 and index 63 holds group 64; groups 65 to 70 are left out. Had the
    // bound been applied before sorting, some of those would show up here.
    EXPECT_EQ(i + 1, Table().groups[i].number);
    EXPECT_EQ(Padded<40>("G" + std::to_string(i + 1)), Field(Table().groups[i].code));
    EXPECT_EQ(Padded<80>("Group " + std::to_string(i + 1)), Field(Table().groups[i].desc));
  }
  ASSERT_EQ(1u, m_server.Bodies().size());
  // The single request at launch asks for the first group in the table.
  EXPECT_NE(std::string::npos, m_server.Bodies()[0].find(R"("groupName":"G1")"));
}

TEST_F(LaunchCatalogueTest, CodesAndDescriptionsAreCutWithZerosBehind) {
  // The fields are 40 and 80 bytes and keep a closing zero, leaving 39 and 79 characters of text.
  // The 45-character code therefore loses 6, and the 60-character description fits. In the
  // 100-character one the cut falls exactly where 'e' turns to 'X', so one character too many
  // would show as an X.
  const std::string strCode45(45, 'c');
  const std::string strDesc60(60, 'd');
  const std::string strDesc100 = std::string(79, 'e') + std::string(21, 'X');
  WriteGroups({{1, strCode45, strDesc60, 201},
               {2, "G2", strDesc100, 201},
               {3, "G3", std::nullopt, 201},
               {4, std::string(39, 'k'), std::string(79, 'f'), 201}});
  ASSERT_EQ(1, Launch());
  ASSERT_EQ(4, Table().count);
  EXPECT_EQ(Padded<40>(strCode45.substr(0, 39)), Field(Table().groups[0].code));
  EXPECT_EQ(Padded<80>(strDesc60), Field(Table().groups[0].desc));
  EXPECT_EQ(Padded<80>(strDesc100.substr(0, 79)), Field(Table().groups[1].desc));
  EXPECT_EQ(Padded<80>(""), Field(Table().groups[2].desc)) << "a NULL description leaves the field empty";
  // Texts of exactly 39 and 79 characters are the longest that fit, and they must come through
  // uncut.
  EXPECT_EQ(Padded<40>(std::string(39, 'k')), Field(Table().groups[3].code));
  EXPECT_EQ(Padded<80>(std::string(79, 'f')), Field(Table().groups[3].desc));
  // The table has room for 64 groups, so with 4 filled the remaining 60 must be zero.
  EXPECT_TRUE(AllZero(&Table().groups[4], sizeof(FR_GROUP) * 60));
  EXPECT_NE(std::string::npos, m_server.Bodies().at(0).find("\"groupName\":\"" + strCode45.substr(0, 39) + "\""))
      << "the request asks for the stored code";
}

TEST_F(LaunchCatalogueTest, OnlyRecorderGroupsWithARealCode) {
  // Type 201 alone is selected, which drops G3 and G4. The code is compared as text, so "0" is
  // dropped while "00" stays. What remains is numbered 1, 5 and 9, in that order.
  WriteGroups({{9, "G9", "nine", 201},
               {2, "0", "code zero", 201},
               {3, "G3", "other type", 202},
               {1, "00", "code 00", 201},
               {4, "G4", "type 0", 0},
               {5, "G5", "five", 201}});
  ASSERT_EQ(1, Launch());
  ASSERT_EQ(3, Table().count);
  EXPECT_STREQ("00", Table().groups[0].code);
  EXPECT_STREQ("G5", Table().groups[1].code);
  EXPECT_STREQ("G9", Table().groups[2].code);
  EXPECT_EQ(9, Table().groups[2].number);
}

// The platform's database class says on standard error why it read nothing; the plug-in logs nothing.
TEST_F(LaunchCatalogueTest, NoUsableDatabaseGivesAnEmptyTableAndNoRequest) {
  // An empty file counts as a valid SQLite database without tables, so the "no group table" case
  // gets past opening and fails at the statement. The last case has a sound database whose only
  // row is filtered out by its code "0", and so it expects no message.
  const struct {
    const char* pszCase;
    std::function<void(const fs::path&)> make;
    const char* pszWhy;  // on standard error, null for nothing
  } cases[] = {
      {"no database file", [](const fs::path&) {}, "cannot open "},
      {"not a database", [](const fs::path& db) { WriteFileText(db, "not a database"); }, "not a database"},
      {"no group table", [](const fs::path& db) { WriteFileText(db, ""); }, "no such table: TB1001_GROUP"},
      {"no matching group",
       [](const fs::path& db) {
         MakeModelDatabase(db, {{1, "0", "zero", 201}});
       },
       nullptr},
  };
  fs::path db = m_root.Path() / "data" / "KXMODEL.db";
  for (const auto& test : cases) {
    SCOPED_TRACE(test.pszCase);
    fs::remove_all(m_root.Path() / "data");
    fs::create_directories(m_root.Path() / "data");
    test.make(db);
    // A new plug-in object for each case means that the empty table cannot be left over from the
    // case before.
    DestroyPlugIn();
    CreatePlugIn();
    std::vector<std::string> stderrLines;
    // The launch still succeeds without a catalogue; only the table and the request are missing.
    ASSERT_EQ(1, LaunchKeepingStderr(stderrLines));
    EXPECT_EQ(0, Table().count);
    EXPECT_TRUE(AllZero(Table().groups, sizeof(Table().groups)));
    EXPECT_TRUE(m_server.Bodies().empty());
    ASSERT_EQ(test.pszWhy != nullptr ? 1u : 0u, stderrLines.size());
    if (test.pszWhy != nullptr) {
      EXPECT_EQ(0u, stderrLines[0].rfind("KX_DBOption: model database KXMODEL on SQLite: ", 0)) << stderrLines[0];
      EXPECT_NE(std::string::npos, stderrLines[0].find(test.pszWhy)) << stderrLines[0];
    }
    EXPECT_FALSE(LogNamesTheModelDatabase());
  }
  EXPECT_FALSE(fs::exists(m_root.Path() / "data" / "KXMODEL.db-journal"));
  fs::remove_all(m_root.Path() / "data");
  ASSERT_EQ(1, Launch());
  EXPECT_FALSE(fs::exists(db)) << "reading creates no database";
}

// The library kept from the first launch still queries through the table, so a failed launch
// puts the entry points back into the rebuilt one.
TEST_F(LaunchCatalogueTest, EveryBuildZeroesTheTableAndAKeptLibraryGetsTheEntryPointsBack) {
  WriteGroups(NumberedGroups(2));
  ASSERT_EQ(1, Launch());
  // AllZero being false means that at least one byte in the three adjacent pointers is set, not
  // that each pointer is.
  EXPECT_FALSE(AllZero(&Table().pfnGetFRFileByGroupCode, 3 * sizeof(void*)));
  // No file of this name was put beside the module, so the second launch fails. The database is
  // emptied as well, so the count falling from 2 to 0 shows that the table was rebuilt before the
  // failure.
  WriteSettings("UILibrary=missing.dll\n");
  WriteGroups({});
  ASSERT_EQ(0, Launch());
  EXPECT_EQ(0, Table().count);
  EXPECT_TRUE(AllZero(Table().groups, sizeof(Table().groups)));
  EXPECT_FALSE(AllZero(&Table().pfnGetFRFileByGroupCode, 3 * sizeof(void*)));
}

// Every statement the process prepares on a new SQLite connection.
std::vector<std::string> g_statements;

// SQLite calls this as a statement starts to run and passes the statement handle as the third
// argument. The text from sqlite3_sql belongs to the statement, so it is copied into the list.
int TraceStatement(unsigned /*nType*/, void* /*pContext*/, void* pStmt, void* /*pSql*/) {
  g_statements.push_back(sqlite3_sql(static_cast<sqlite3_stmt*>(pStmt)));
  return 0;
}

// Registered as an automatic extension, this runs for each connection as it opens, which lets the
// test trace a connection that it never gets hold of. Any result other than SQLITE_OK would make
// the open fail.
int TraceNewConnection(sqlite3* pDb, char** /*pzErrMsg*/, const void* /*pApi*/) {
  sqlite3_trace_v2(pDb, SQLITE_TRACE_STMT, TraceStatement, nullptr);
  return SQLITE_OK;
}

TEST_F(LaunchCatalogueTest, StatementReachesTheDatabaseAsWritten) {
  WriteGroups(NumberedGroups(1));
  g_statements.clear();
  // SQLite declares the callback without parameters but calls it with three, hence the cast.
  // Registration comes after WriteGroups so that the statements building the database are not
  // recorded.
  auto pfnEntry = reinterpret_cast<void (*)()>(TraceNewConnection);
  ASSERT_EQ(SQLITE_OK, sqlite3_auto_extension(pfnEntry));
  BOOL bShown = Launch();
  // The registration is process-wide and is cancelled before the assertion, because a failing
  // ASSERT leaves the test at once and would keep the trace active for later tests.
  sqlite3_cancel_auto_extension(pfnEntry);
  ASSERT_EQ(1, bShown);
  // The only change on the way is the qualified table name KXMODEL.dbo.TB1001_GROUP.
  EXPECT_EQ(std::vector<std::string>{"select F1001_GROUPCODE,F1001_GROUPDESC,F1001_GROUPNO from \"TB1001_GROUP\" "
                                     "where F1005_DEVTYPEID=201 and F1001_GROUPCODE<>'0' order by F1001_GROUPNO"},
            g_statements);
}

}  // namespace
}  // namespace frtest
