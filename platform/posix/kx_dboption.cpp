// CKX_DBOption: picks the model database's backend from the settings and keeps the rows of a select.
#include "platform/kx_dboption.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/posix/model_db_rows.h"
#include "platform/posix/model_db_settings.h"
#include "platform/posix/postgres_select.h"
#include "platform/posix/qualified_names.h"
#include "platform/posix/sqlite_select.h"

namespace {

// The cell at nRow and nCol; null for an SQL NULL or a row or column out of range.
const CCell* CellAt(const CRows& rows, int nRow, int nCol) {
  if (nRow < 0 || static_cast<size_t>(nRow) >= rows.size() || nCol < 0) return nullptr;
  const std::vector<CCell>& row = rows[nRow];
  if (static_cast<size_t>(nCol) >= row.size() || row[nCol].bNull) return nullptr;
  return &row[nCol];
}

// Runs the statement on the backend its database is configured with.
bool RunSelect(const std::string& strStatement, int nMaxRows, CRows& rows, std::string& strError) {
  std::string strSql, strDatabase;
  if (!MapQualifiedNames(strStatement, EQualifiedForm::kQuotedTable, strSql, strDatabase)) {
    strError = "statement refused: it must name its tables as DATABASE.dbo.TABLE, all of one database";
    return false;
  }
  CModelDbSettings settings;
  if (!ReadModelDbSettings(strDatabase, settings, strError)) {
    strError = "model database " + strDatabase + ": " + strError;
    return false;
  }
  if (settings.backend == EModelBackend::kSqlite) {
    if (SelectFromSqlite(settings.strSqliteFile, strSql, nMaxRows, rows, strError)) return true;
    strError = "model database " + strDatabase + " on SQLite: " + strError;
    return false;
  }
  MapQualifiedNames(strStatement, EQualifiedForm::kSchemaAndTable, strSql, strDatabase);
  if (SelectFromPostgres(settings, strDatabase, strSql, nMaxRows, rows, strError)) return true;
  strError = "model database " + strDatabase + " on PostgreSQL: " + strError;
  return false;
}

// The process's diagnostic output gets why a select failed as one line, in one write so that
// the lines of concurrent selects do not mix. Built on the stack: the reason may be that memory
// ran out. A longer reason is cut.
void SayWhy(const std::string& strWhy) {
  static const char kPrefix[] = "KX_DBOption: ";
  char line[2048];
  size_t nLen = sizeof(kPrefix) - 1;
  memcpy(line, kPrefix, nLen);
  for (size_t i = 0; i < strWhy.size() && nLen < sizeof(line) - 1; ++i) {
    char c = strWhy[i];
    line[nLen++] = c == '\n' || c == '\r' ? ' ' : c;
  }
  line[nLen++] = '\n';
  for (size_t nDone = 0; nDone < nLen;) {
    ssize_t nWritten = write(2, line + nDone, nLen - nDone);
    if (nWritten < 0 && errno == EINTR) continue;
    if (nWritten <= 0) return;
    nDone += static_cast<size_t>(nWritten);
  }
}

}  // namespace

struct CKX_DBOption::CResult {
  CRows rows;
};

CKX_DBOption::CKX_DBOption() = default;

CKX_DBOption::~CKX_DBOption() { EndSelectRcdSet(); }

short CKX_DBOption::BeginSelectRcdSet(const char* pszStatement, int /*nMode*/, int nMaxRows) {
  if (Select(pszStatement, nMaxRows)) return 1;
  SayWhy(m_strLastError);
  return 0;
}

bool CKX_DBOption::Select(const char* pszStatement, int nMaxRows) {
  EndSelectRcdSet();
  m_strLastError.clear();
  try {
    if (pszStatement == nullptr) {
      m_strLastError = "no statement";
      return false;
    }
    std::unique_ptr<CResult> pResult(new CResult);
    if (!RunSelect(pszStatement, nMaxRows, pResult->rows, m_strLastError)) return false;
    m_pResult = pResult.release();
    return true;
  } catch (...) {
    // Out of memory while mapping the statement or keeping the rows.
    m_strLastError.clear();
    m_strLastError = "out of memory";  // short enough to need no allocation
    return false;
  }
}

const char* CKX_DBOption::GetLastErrorText() const { return m_strLastError.c_str(); }

int CKX_DBOption::GetRcdCount() const { return m_pResult == nullptr ? 0 : static_cast<int>(m_pResult->rows.size()); }

const char* CKX_DBOption::GetColVal(int nRow, int nCol, int* pnLen) const {
  if (pnLen != nullptr) *pnLen = 0;
  const CCell* pCell = m_pResult != nullptr ? CellAt(m_pResult->rows, nRow, nCol) : nullptr;
  if (pCell == nullptr) return nullptr;
  if (pnLen != nullptr) *pnLen = static_cast<int>(pCell->strText.size());
  return pCell->strText.c_str();
}

int CKX_DBOption::GetIntVal(int nRow, int nCol) const {
  const CCell* pCell = m_pResult != nullptr ? CellAt(m_pResult->rows, nRow, nCol) : nullptr;
  if (pCell == nullptr) return 0;
  int64_t nValue = pCell->nValue;
  if (nValue > INT32_MAX) return INT32_MAX;
  if (nValue < INT32_MIN) return INT32_MIN;
  return static_cast<int>(nValue);
}

void CKX_DBOption::EndSelectRcdSet() {
  delete m_pResult;
  m_pResult = nullptr;
}
