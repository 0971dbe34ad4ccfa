// The model table on the tests' PostgreSQL server, and the settings that point a platform root at it.
#pragma once
#include <string>
#include <vector>

#include "support/file_text.h"
#include "support/postgres_cluster.h"
#include "tests/launch/launch_support.h"

namespace frtest {

// Replaces dbo.TB1001_GROUP of the database kxmodel by the project's schema holding these groups.
// Answers the server's error text, empty on success.
inline std::string MakeModelTable(const CPostgresCluster& cluster, const std::vector<GroupRow>& rows) {
  std::string strError = cluster.Exec("kxmodel",
                                      "DROP TABLE IF EXISTS dbo.TB1001_GROUP; " + ReadFileText(FR_PG_SCHEMA_FILE));
  if (!strError.empty() || rows.empty()) return strError;
  std::string strInsert =
      "insert into dbo.TB1001_GROUP (F1001_GROUPNO, F1001_GROUPCODE, F1001_GROUPDESC, "
      "F1005_DEVTYPEID) values ";
  std::vector<std::optional<std::string>> params;
  for (const GroupRow& row : rows) {
    size_t n = params.size();
    strInsert += (n == 0 ? "(" : ",(") + ("$" + std::to_string(n + 1)) + ",$" + std::to_string(n + 2) + ",$" +
                 std::to_string(n + 3) + ",$" + std::to_string(n + 4) + ")";
    params.push_back(std::to_string(row.nGroupNo));
    params.push_back(row.code);
    params.push_back(row.desc);
    params.push_back(std::to_string(row.nDevTypeId));
  }
  return cluster.Exec("kxmodel", strInsert, params);
}

// cfg/ModelDatabase.ini naming the server for KXMODEL, with time-outs in seconds.
inline bool WriteServerSettings(const std::filesystem::path& root, const std::string& strConnection,
                                int nConnectTimeout = 3, int nStatementTimeout = 3) {
  return WriteFileText(root / "cfg" / "ModelDatabase.ini",
                       "[KXMODEL]\nBackend=postgresql\nConnection=" + strConnection +
                           "\nConnectTimeout=" + std::to_string(nConnectTimeout) +
                           "\nStatementTimeout=" + std::to_string(nStatementTimeout) + "\n");
}

}  // namespace frtest
