// The sample model database on a PostgreSQL server: schema dbo and its group table, filled anew.
#include <libpq-fe.h>

#include <memory>

#include "kxmodel_postgresql_schema.h"
#include "standins/samplegen/model_db.h"

namespace {

struct CConnectionCloser {
  void operator()(PGconn* pConn) const { PQfinish(pConn); }
};

// Runs sql (with params, when given); false with the server's message in strError.
bool Run(PGconn* pConn, const std::string& strSql, const std::vector<std::string>& params, std::string& strError) {
  std::vector<const char*> values;
  for (const std::string& strParam : params) values.push_back(strParam.c_str());
  PGresult* pResult = params.empty() ? PQexec(pConn, strSql.c_str())
                                     : PQexecParams(pConn, strSql.c_str(), static_cast<int>(values.size()), nullptr,
                                                    values.data(), nullptr, nullptr, 0);
  ExecStatusType status = PQresultStatus(pResult);
  bool bOk = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
  if (!bOk) strError = PQresultErrorMessage(pResult);
  PQclear(pResult);
  return bOk;
}

}  // namespace

bool WriteModelDatabaseToServer(const std::string& strConnection, const std::vector<CModelGroup>& groups,
                                std::string& strError) {
  // The groups' texts are UTF-8, whatever the database's encoding, PGCLIENTENCODING or the
  // connection string say: a keyword after the expanded string overrides what the string holds.
  const char* const keywords[] = {"dbname", "client_encoding", nullptr};
  const char* const values[] = {strConnection.c_str(), "UTF8", nullptr};
  std::unique_ptr<PGconn, CConnectionCloser> pConn(PQconnectdbParams(keywords, values, 1));
  if (PQstatus(pConn.get()) != CONNECTION_OK) {
    strError = std::string("connect: ") + PQerrorMessage(pConn.get());
    return false;
  }
  // One transaction: the table never shows half the groups, and never rows twice.
  bool bOk = Run(pConn.get(), "SET client_min_messages = warning; BEGIN", {}, strError) &&
             Run(pConn.get(), kKxModelPostgresSchema, {}, strError) &&
             Run(pConn.get(), "DELETE FROM dbo.TB1001_GROUP", {}, strError);
  for (size_t i = 0; bOk && i < groups.size(); ++i) {
    const CModelGroup& group = groups[i];
    bOk = Run(pConn.get(),
              "INSERT INTO dbo.TB1001_GROUP (F1001_GROUPNO, F1001_GROUPCODE, F1001_GROUPDESC, F1005_DEVTYPEID) "
              "VALUES ($1, $2, $3, $4)",
              {std::to_string(group.m_nGroupNo), group.m_strCode, group.m_strDesc, std::to_string(group.m_nDevTypeId)},
              strError);
    if (!bOk) strError = "insert " + group.m_strCode + ": " + strError;
  }
  return bOk && Run(pConn.get(), "COMMIT", {}, strError);
}
