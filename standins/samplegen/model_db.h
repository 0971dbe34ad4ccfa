// The sample model database: recorder groups in the table the plug-in's catalogue reads, in an
// SQLite file or on a PostgreSQL server.
#pragma once
#include <string>
#include <vector>

struct CModelGroup {
  int m_nGroupNo = 0;
  std::string m_strCode, m_strDesc;
  int m_nDevTypeId = 201;
};

// Creates the database file anew from the model schema and inserts the groups.
bool WriteModelDatabase(const std::string& strPath, const std::vector<CModelGroup>& groups, std::string& strError);

// Creates schema dbo and its group table on the server where missing and replaces the table's
// rows by the groups. The connection string's password, if any, comes from libpq's password file.
bool WriteModelDatabaseToServer(const std::string& strConnection, const std::vector<CModelGroup>& groups,
                                std::string& strError);
