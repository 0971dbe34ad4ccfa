// One table of catalogue cases launched against each backend of the model database, SQLite and a
// real PostgreSQL server: what the launch's group table holds must be the same for both.
#include <algorithm>
#include <memory>
#include <ostream>
#include <random>

#include "platform/kx_dboption.h"
#include "tests/launch/launch_fixture.h"
#include "tests/launch/postgres_model.h"

namespace frtest {
namespace {

namespace fs = std::filesystem;

enum class EBackend { kSqlite, kPostgres };

const char* BackendName(EBackend eBackend) { return eBackend == EBackend::kSqlite ? "SQLite" : "PostgreSQL"; }

// GoogleTest prints the parameter with the case: its name, not its bytes.
void PrintTo(EBackend eBackend, std::ostream* pOut) { *pOut << BackendName(eBackend); }

struct CatalogueCase {
  const char* pszName;
  std::vector<GroupRow> rows;
  bool bTable = true;  // false: the database has no group table
};

std::vector<GroupRow> Shuffled(std::vector<GroupRow> rows) {
  std::shuffle(rows.begin(), rows.end(), std::mt19937(13));
  return rows;
}

std::vector<CatalogueCase> Cases() {
  return {
      {"ascending group number", Shuffled(NumberedGroups(12))},
      {"code '0' and other device types left out",
       {{9, "G9", "nine", 201},
        {2, "0", "code zero", 201},
        {3, "G3", "other type", 202},
        {1, "00", "code 00", 201},
        {4, "G4", "type 0", 0},
        {5, "G5", "five", 201}}},
      {"70 groups give the 64 lowest", Shuffled(NumberedGroups(70))},
      {"codes cut at 39 bytes, descriptions at 79",
       {{1, std::string(45, 'c'), std::string(60, 'd'), 201},
        {2, "G2", std::string(79, 'e') + std::string(21, 'X'), 201},
        {3, std::string(39, 'k'), std::string(79, 'f'), 201}}},
      {"NULL description", {{1, "G1", std::nullopt, 201}, {2, "G2", "two", 201}}},
      {"bytes outside ASCII pass unchanged", {{1, "FR02", "1\xe5\x8f\xb7\xe4\xb8\xbb\xe5\x8f\x98 T1", 201}}},
      {"no matching group", {{1, "0", "zero", 201}}},
      {"missing table", {}, false},
  };
}

// What the catalogue must hold for these rows: device type 201 and a code other than "0", by
// group number, at most 64.
std::vector<GroupRow> Expected(std::vector<GroupRow> rows) {
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [](const GroupRow& row) { return row.nDevTypeId != 201 || row.code == "0"; }),
             rows.end());
  std::sort(rows.begin(), rows.end(), [](const GroupRow& a, const GroupRow& b) { return a.nGroupNo < b.nGroupNo; });
  if (rows.size() > 64) rows.resize(64);
  return rows;
}

class CatalogueOnBothBackends : public LaunchTest, public ::testing::WithParamInterface<EBackend> {
 protected:
  void SetUp() override {
    LaunchTest::SetUp();
    AddUiLibrary("faultRecorduid.dll");
    if (GetParam() == EBackend::kPostgres) {
      m_pCluster = std::make_unique<CPostgresCluster>();
      ASSERT_EQ("", m_pCluster->Error());
      ASSERT_TRUE(m_pCluster->WritePassFile(m_passFile.string(), m_pCluster->ReaderPassword()));
      ASSERT_TRUE(WriteServerSettings(m_root.Path(), m_pCluster->ReaderConnection("kxmodel")));
    }
  }
  void Write(const CatalogueCase& test) {
    if (GetParam() == EBackend::kSqlite) {
      fs::path db = m_root.Path() / "data" / "KXMODEL.db";
      if (test.bTable) return WriteGroups(test.rows);
      fs::remove(db);
      ASSERT_TRUE(WriteFileText(db, ""));  // an empty file is an SQLite database without tables
    } else if (test.bTable) {
      ASSERT_EQ("", MakeModelTable(*m_pCluster, test.rows));
    } else {
      ASSERT_EQ("", m_pCluster->Exec("kxmodel", "DROP TABLE IF EXISTS dbo.TB1001_GROUP"));
    }
  }

  CTempFolder m_private{"frpass."};
  fs::path m_passFile = m_private.Path() / "pgpass";
  CScopedEnv m_passEnv{"PGPASSFILE", m_passFile.string()};
  std::unique_ptr<CPostgresCluster> m_pCluster;
};

TEST_P(CatalogueOnBothBackends, EveryCaseGivesTheExpectedTable) {
  for (const CatalogueCase& test : Cases()) {
    SCOPED_TRACE(test.pszName);
    Write(test);
    std::vector<std::string> stderrLines;
    ASSERT_EQ(1, LaunchKeepingStderr(stderrLines));
    const FR_GROUP_TABLE& table = m_pPlug->m_groupTable;
    std::vector<GroupRow> expected = Expected(test.rows);
    ASSERT_EQ(static_cast<int>(expected.size()), table.count);
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(Padded<40>(expected[i].code->substr(0, 39)), Field(table.groups[i].code));
      EXPECT_EQ(Padded<80>(expected[i].desc.value_or("").substr(0, 79)), Field(table.groups[i].desc));
      EXPECT_EQ(expected[i].nGroupNo, table.groups[i].number);
    }
    EXPECT_TRUE(AllZero(&table.groups[expected.size()], sizeof(FR_GROUP) * (64 - expected.size())));
    // A table that cannot be read is said once on standard error; an empty result is no fault. The
    // plug-in's log says neither.
    ASSERT_EQ(test.bTable ? 0u : 1u, stderrLines.size());
    if (!test.bTable) {
      std::string strLine = stderrLines[0];
      EXPECT_EQ(0u,
                strLine.rfind(GetParam() == EBackend::kSqlite ? "KX_DBOption: model database KXMODEL on SQLite: "
                                                              : "KX_DBOption: model database KXMODEL on PostgreSQL: ",
                              0))
          << strLine;
      std::transform(strLine.begin(), strLine.end(), strLine.begin(), ::tolower);
      EXPECT_NE(std::string::npos, strLine.find("tb1001_group")) << strLine;
    }
    EXPECT_FALSE(LogNamesTheModelDatabase());
  }
}

// A row limit keeps the first rows of the result in its order, and no later one; the statement stays
// the catalogue's own.
TEST_P(CatalogueOnBothBackends, ARowLimitKeepsTheFirstRowsOnly) {
  const char kStatement[] =
      "select F1001_GROUPCODE,F1001_GROUPDESC,F1001_GROUPNO from KXMODEL.dbo.TB1001_GROUP "
      "where F1005_DEVTYPEID=201 and F1001_GROUPCODE<>'0' order by F1001_GROUPNO";
  Write({"300 groups", Shuffled(NumberedGroups(300))});
  const struct {
    int nMaxRows;
    int nRows;
  } cases[] = {{64, 64}, {1, 1}, {0, 0}, {299, 299}, {300, 300}, {301, 300}, {-1, 300}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.nMaxRows);
    CKX_DBOption dboption;
    EXPECT_EQ(1, dboption.BeginSelectRcdSet(kStatement, 101, test.nMaxRows)) << dboption.GetLastErrorText();
    ASSERT_EQ(test.nRows, dboption.GetRcdCount());
    for (int nRow = 0; nRow < test.nRows; ++nRow) {
      ASSERT_EQ(nRow + 1, dboption.GetIntVal(nRow, 2));
      ASSERT_STREQ(("G" + std::to_string(nRow + 1)).c_str(), dboption.GetColVal(nRow, 0, nullptr));
    }
    EXPECT_EQ(nullptr, dboption.GetColVal(test.nRows, 0, nullptr));
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, CatalogueOnBothBackends, ::testing::Values(EBackend::kSqlite, EBackend::kPostgres),
                         [](const ::testing::TestParamInfo<EBackend>& info) { return BackendName(info.param); });

}  // namespace
}  // namespace frtest
