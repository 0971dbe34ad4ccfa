// Test helpers of the launch tests: model databases, and the support pieces they are used with.
#pragma once
#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/file_text.h"
#include "support/scoped_env.h"
#include "support/temp_root.h"

namespace frtest {

// One row of TB1001_GROUP; a missing code or description is stored as NULL.
struct GroupRow {
  long long nGroupNo;
  std::optional<std::string> code;
  std::optional<std::string> desc;
  int nDevTypeId;
};

// Creates the model database file from the project's schema and fills the group table.
// Answers the SQLite error text, empty on success.
inline std::string MakeModelDatabase(const std::filesystem::path& path, const std::vector<GroupRow>& rows) {
  std::filesystem::create_directories(path.parent_path());
  sqlite3* pDb = nullptr;
  std::string strError;
  if (sqlite3_open(path.c_str(), &pDb) != SQLITE_OK) strError = sqlite3_errmsg(pDb);
  std::string strSchema = ReadFileText(FR_SCHEMA_FILE);
  char* pszError = nullptr;
  if (strError.empty() && sqlite3_exec(pDb, strSchema.c_str(), nullptr, nullptr, &pszError) != SQLITE_OK) {
    strError = pszError ? pszError : "schema failed";
  }
  sqlite3_free(pszError);
  sqlite3_stmt* pInsert = nullptr;
  const char* pszInsert =
      "insert into TB1001_GROUP (F1001_GROUPNO, F1001_GROUPCODE, F1001_GROUPDESC, F1005_DEVTYPEID) values (?,?,?,?)";
  if (strError.empty() && sqlite3_prepare_v2(pDb, pszInsert, -1, &pInsert, nullptr) != SQLITE_OK) {
    strError = sqlite3_errmsg(pDb);
  }
  sqlite3_exec(pDb, "begin", nullptr, nullptr, nullptr);
  for (const GroupRow& row : rows) {
    if (!strError.empty()) break;
    sqlite3_bind_int64(pInsert, 1, row.nGroupNo);
    if (row.code) sqlite3_bind_text(pInsert, 2, row.code->data(), row.code->size(), SQLITE_TRANSIENT);
    else sqlite3_bind_null(pInsert, 2);
    if (row.desc) sqlite3_bind_text(pInsert, 3, row.desc->data(), row.desc->size(), SQLITE_TRANSIENT);
    else sqlite3_bind_null(pInsert, 3);
    sqlite3_bind_int(pInsert, 4, row.nDevTypeId);
    if (sqlite3_step(pInsert) != SQLITE_DONE) strError = sqlite3_errmsg(pDb);
    sqlite3_reset(pInsert);
  }
  sqlite3_exec(pDb, "commit", nullptr, nullptr, nullptr);
  sqlite3_finalize(pInsert);
  sqlite3_close(pDb);
  return strError;
}

}  // namespace frtest
