// The index in PostgreSQL, through the model database's connection rules; every wait is bounded.
#include <libpq-fe.h>

#include <cstring>

#include "platform/posix/postgres_connect.h"
#include "standins/frserver/index/index_db.h"

namespace {

struct CResultClearer {
  void operator()(PGresult* pResult) const { PQclear(pResult); }
};
using CPgResult = std::unique_ptr<PGresult, CResultClearer>;

// Works over one connection in nonblocking mode, so each wait goes through WaitForPgSocket with a
// deadline. It runs one statement at a time, and a single deadline covers both sending it and
// reading its answers.
class CPostgresIndexDb : public CIndexDb {
 public:
  CPostgresIndexDb(CPgConnection pConn, int nTimeoutMs, CValueMask mask)
      : m_pConn(std::move(pConn)), m_nTimeoutMs(nTimeoutMs), m_mask(std::move(mask)) {}

  // The fault starts as kUnavailable, so each early return for a lost connection, a failed send or
  // a timeout reports that without setting it again. Rows are appended to pRows, which is not
  // cleared first.
  bool Exec(const std::string& strSql, const CDbValues& params, CDbRows* pRows, std::string& strError) override {
    m_fault = EDbFault::kUnavailable;
    if (m_bBroken || PQstatus(m_pConn.get()) != CONNECTION_OK) {
      strError = "connection lost";
      return false;
    }
    // Holds pointers into params, which outlives the call. A parameter without a value becomes a
    // null pointer, which libpq sends as SQL NULL.
    std::vector<const char*> values;
    for (const auto& param : params) values.push_back(param ? param->c_str() : nullptr);
    const auto deadline = CPgClock::now() + std::chrono::milliseconds(m_nTimeoutMs);
    if (!PQsendQueryParams(m_pConn.get(), strSql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                           nullptr, nullptr, 0) ||
        !Flush(deadline, strError)) {
      if (strError.empty()) strError = "statement not sent: " + m_mask.Masked(PQerrorMessage(m_pConn.get()));
      return false;
    }
    CPgResult pFailed;
    // libpq takes no new statement until PQgetResult has returned null, so the loop goes on after
    // a failed result and keeps only the first failure.
    for (;;) {
      if (!WaitWhileBusy(deadline, strError)) return false;
      CPgResult pNext(PQgetResult(m_pConn.get()));
      if (pNext == nullptr) break;
      const ExecStatusType status = PQresultStatus(pNext.get());
      if (status == PGRES_TUPLES_OK && pRows != nullptr) TakeRows(pNext.get(), *pRows);
      if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && pFailed == nullptr) pFailed = std::move(pNext);
    }
    if (pFailed != nullptr) {
      strError = m_mask.Masked(PQresultErrorMessage(pFailed.get()));
      const char* pszState = PQresultErrorField(pFailed.get(), PG_DIAG_SQLSTATE);
      // Class 53: insufficient resources (a full disk among them); 08: connection; 57: shut down.
      const std::string strState = pszState ? pszState : "";
      // By the first two characters: 53100 gives kFull, 57014 (a cancelled statement) gives
      // kUnavailable, and 42P01 (no such table) gives kOther, which CRecordingIndex::Read takes to
      // mean that the index is still being built.
      m_fault = strState.rfind("53", 0) == 0                                   ? EDbFault::kFull
                : strState.rfind("08", 0) == 0 || strState.rfind("57", 0) == 0 ? EDbFault::kUnavailable
                                                                               : EDbFault::kOther;
      return false;
    }
    m_fault = EDbFault::kNone;
    return true;
  }
  EDbFault LastFault() const override { return m_fault; }
  bool IsPostgres() const override { return true; }

 private:
  void KeepFault(EDbFault fault) override { m_fault = fault; }
  bool Flush(CPgClock::time_point deadline, std::string& strError) {
    // PQflush gives 1 while data is left to send, 0 when all is sent and -1 on failure; a failure
    // is tested first, so it is not waited on.
    for (int nFlush; (nFlush = PQflush(m_pConn.get())) != 0;) {
      if (nFlush < 0 || !WaitForPgSocket(m_pConn.get(), true, deadline)) {
        strError = nFlush < 0 ? "statement not sent: " + m_mask.Masked(PQerrorMessage(m_pConn.get())) : Late();
        return false;
      }
    }
    return true;
  }
  // PQgetResult blocks while libpq is busy, so Exec calls this before each one to keep to the
  // deadline.
  bool WaitWhileBusy(CPgClock::time_point deadline, std::string& strError) {
    while (PQisBusy(m_pConn.get())) {
      if (!WaitForPgSocket(m_pConn.get(), false, deadline)) {
        strError = Late();
        m_bBroken = true;  // a statement may still be running: the connection is not used again
        return false;
      }
      // PQisBusy reads nothing from the socket itself; without this call it would stay true.
      if (!PQconsumeInput(m_pConn.get())) {
        strError = "connection lost: " + m_mask.Masked(PQerrorMessage(m_pConn.get()));
        return false;
      }
    }
    return true;
  }
  static void TakeRows(const PGresult* pResult, CDbRows& rows) {
    const int nCols = PQnfields(pResult);
    for (int r = 0; r < PQntuples(pResult); ++r) {
      CDbValues row(nCols);
      for (int c = 0; c < nCols; ++c) {
        // A NULL leaves the cell without a value, distinct from an empty text.
        if (!PQgetisnull(pResult, r, c)) row[c] = std::string(PQgetvalue(pResult, r, c), PQgetlength(pResult, r, c));
      }
      rows.push_back(std::move(row));
    }
  }
  // Whole seconds, rounded down: 60000 ms gives "60 s".
  std::string Late() const { return "no answer within " + std::to_string(m_nTimeoutMs / 1000) + " s"; }

  CPgConnection m_pConn;
  int m_nTimeoutMs;
  CValueMask m_mask;
  EDbFault m_fault = EDbFault::kNone;
  // Once set it stays set, and Exec then refuses every statement.
  bool m_bBroken = false;
};

}  // namespace

std::unique_ptr<CIndexDb> OpenPostgresIndex(const CModelDbSettings& settings, bool bWrite, std::string& strError) {
  CValueMask mask("");
  CPgConnection pConn = ConnectToPostgres(settings, "", !bWrite, mask, strError);
  if (pConn == nullptr) return nullptr;
  const char* pszEncoding = PQparameterStatus(pConn.get(), "client_encoding");
  if (pszEncoding == nullptr || std::strcmp(pszEncoding, "UTF8") != 0) {
    strError = "the server does not take its texts as UTF-8";
    return nullptr;
  }
  // Otherwise sending a large statement could block inside libpq, past the deadline.
  if (PQsetnonblocking(pConn.get(), 1) != 0) {
    strError = "cannot use the connection";
    return nullptr;
  }
  return std::make_unique<CPostgresIndexDb>(std::move(pConn), settings.nStatementTimeoutMs, std::move(mask));
}
