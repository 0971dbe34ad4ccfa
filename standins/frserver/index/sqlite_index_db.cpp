// The index in an SQLite file: write-ahead log, so that readers never wait for the writer.
#include <sqlite3.h>

#include <string>

#include "standins/frserver/index/index_db.h"

namespace {

EDbFault FaultOf(int nCode) {
  switch (nCode & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return EDbFault::kNone;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return EDbFault::kCorrupt;
    case SQLITE_FULL:
      return EDbFault::kFull;
    case SQLITE_CANTOPEN:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return EDbFault::kUnavailable;
    case SQLITE_IOERR:
      // A write past a file-size limit fails with EFBIG, which SQLite reports as an I/O error.
      return EDbFault::kFull;
    default:
      return EDbFault::kOther;
  }
}

// PostgreSQL's "$N" as SQLite's "?N": the same parameter by number, wherever it stands. ("$N" would
// be a name to SQLite, numbered by where it first appears, and looked up by name in linear time.)
std::string Numbered(const std::string& strSql) {
  std::string strOut = strSql;
  for (size_t i = 0; i + 1 < strOut.size(); ++i) {
    if (strOut[i] == '$' && strOut[i + 1] >= '0' && strOut[i + 1] <= '9') strOut[i] = '?';
  }
  return strOut;
}

class CSqliteIndexDb : public CIndexDb {
 public:
  explicit CSqliteIndexDb(sqlite3* pDb) : m_pDb(pDb) {}
  ~CSqliteIndexDb() override { sqlite3_close_v2(m_pDb); }

  bool Exec(const std::string& strSql, const CDbValues& params, CDbRows* pRows, std::string& strError) override {
    sqlite3_stmt* pStmt = nullptr;
    const std::string strNumbered = Numbered(strSql);
    int nCode = sqlite3_prepare_v2(m_pDb, strNumbered.c_str(), static_cast<int>(strNumbered.size()), &pStmt, nullptr);
    if (nCode != SQLITE_OK) return Fail(nCode, pStmt, strError);
    for (size_t i = 0; i < params.size() && static_cast<int>(i) < sqlite3_bind_parameter_count(pStmt); ++i) {
      const int nIndex = static_cast<int>(i) + 1;
      const auto& param = params[i];
      nCode = param ? sqlite3_bind_text(pStmt, nIndex, param->data(), static_cast<int>(param->size()), SQLITE_TRANSIENT)
                    : sqlite3_bind_null(pStmt, nIndex);
      if (nCode != SQLITE_OK) return Fail(nCode, pStmt, strError);
    }
    while ((nCode = sqlite3_step(pStmt)) == SQLITE_ROW) {
      if (pRows == nullptr) continue;
      CDbValues row(sqlite3_column_count(pStmt));
      for (size_t c = 0; c < row.size(); ++c) {
        const int nCol = static_cast<int>(c);
        if (sqlite3_column_type(pStmt, nCol) == SQLITE_NULL) continue;
        const auto* pText = reinterpret_cast<const char*>(sqlite3_column_text(pStmt, nCol));
        row[c] = std::string(pText ? pText : "", sqlite3_column_bytes(pStmt, nCol));
      }
      pRows->push_back(std::move(row));
    }
    if (nCode != SQLITE_DONE) return Fail(nCode, pStmt, strError);
    sqlite3_finalize(pStmt);
    m_fault = EDbFault::kNone;
    return true;
  }
  EDbFault LastFault() const override { return m_fault; }
  bool IsPostgres() const override { return false; }

 private:
  void KeepFault(EDbFault fault) override { m_fault = fault; }
  bool Fail(int nCode, sqlite3_stmt* pStmt, std::string& strError) {
    m_fault = FaultOf(sqlite3_extended_errcode(m_pDb) ? sqlite3_extended_errcode(m_pDb) : nCode);
    strError = sqlite3_errmsg(m_pDb);
    sqlite3_finalize(pStmt);
    return false;
  }

  sqlite3* m_pDb;
  EDbFault m_fault = EDbFault::kNone;
};

}  // namespace

std::unique_ptr<CIndexDb> OpenSqliteIndex(const std::string& strPath, bool bWrite, std::string& strError,
                                          EDbFault& fault) {
  sqlite3* pDb = nullptr;
  const int nFlags = (bWrite ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY) |
                     SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE;
  const int nCode = sqlite3_open_v2(strPath.c_str(), &pDb, nFlags, nullptr);
  if (nCode != SQLITE_OK) {
    strError = pDb ? sqlite3_errmsg(pDb) : "out of memory";
    fault = FaultOf(nCode);
    sqlite3_close_v2(pDb);
    return nullptr;
  }
  sqlite3_busy_timeout(pDb, 5000);
  auto pIndex = std::make_unique<CSqliteIndexDb>(pDb);
  // A reader needs the log mode the writer set; only the writer sets it.
  const char* const kSetup = bWrite ? "PRAGMA journal_mode=WAL" : "PRAGMA query_only=1";
  if (!pIndex->Exec(kSetup, {}, nullptr, strError) ||
      (bWrite && !pIndex->Exec("PRAGMA synchronous=NORMAL", {}, nullptr, strError))) {
    fault = pIndex->LastFault();
    return nullptr;
  }
  fault = EDbFault::kNone;
  return pIndex;
}
