// The sample model database, written with SQLite from the model schema.
#include "standins/samplegen/model_db.h"

#include <sqlite3.h>

#include <cstdio>

#include "kxmodel_schema.h"

namespace {

// Builds an SQLite file from the schema text and fills its group table, stopping at the first
// error. Failures go through Fail, which returns false so that callers can pass its result on. It
// must run before the connection is used again or closed, because sqlite3_errmsg describes the
// latest call.
bool Fail(sqlite3* db, const std::string& strWhat, std::string& strError) {
  strError = strWhat + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
  return false;
}

bool InsertGroups(sqlite3* db, const std::vector<CModelGroup>& groups, std::string& strError) {
  const char* szInsert =
      "INSERT INTO TB1001_GROUP (F1001_GROUPNO, F1001_GROUPCODE, F1001_GROUPDESC, F1005_DEVTYPEID) "
      "VALUES (?, ?, ?, ?)";
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, szInsert, -1, &stmt, nullptr) != SQLITE_OK) return Fail(db, "prepare", strError);
  bool bOk = true;
  for (const CModelGroup& group : groups) {
    sqlite3_bind_int(stmt, 1, group.m_nGroupNo);
    sqlite3_bind_text(stmt, 2, group.m_strCode.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 3, group.m_strDesc.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(stmt, 4, group.m_nDevTypeId);
    if (sqlite3_step(stmt) != SQLITE_DONE) {
      bOk = Fail(db, "insert " + group.m_strCode, strError);
      break;
    }
    // A statement that has been stepped must be reset before new values can be bound for the next
    // group.
    sqlite3_reset(stmt);
  }
  // Also reached after a failed insert: sqlite3_close refuses to close a connection that still has
  // open statements.
  sqlite3_finalize(stmt);
  return bOk;
}

}  // namespace

bool WriteModelDatabase(const std::string& strPath, const std::vector<CModelGroup>& groups, std::string& strError) {
  std::remove(strPath.c_str());  // a fresh database each run, never rows twice
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(strPath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    const bool bOk = Fail(db, "open " + strPath, strError);
    // SQLite usually hands out a handle even when opening fails, and it has to be closed too.
    // Closing a null handle does nothing.
    sqlite3_close(db);
    return bOk;
  }
  bool bOk = sqlite3_exec(db, kKxModelSchema, nullptr, nullptr, nullptr) == SQLITE_OK ||
             Fail(db, "create the schema", strError);
  bOk = bOk && InsertGroups(db, groups, strError);
  sqlite3_close(db);
  return bOk;
}
