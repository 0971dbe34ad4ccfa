// Where a model database lives: the settings file below KXROOT/cfg names the backend per database.
#pragma once
#include <string>

enum class EModelBackend { kSqlite, kPostgres };

struct CModelDbSettings {
  EModelBackend backend = EModelBackend::kSqlite;
  std::string strSqliteFile;    // SQLite: KXROOT/data/<NAME>.db
  std::string strConnection;    // PostgreSQL: a libpq connection string or URI, never a password
  int nConnectTimeoutMs = 0;    // PostgreSQL: bound of connecting, authentication included
  int nStatementTimeoutMs = 0;  // PostgreSQL: bound of the statement, on the server and here
};

// Seconds a connect or a statement may take unless the settings say otherwise.
inline constexpr int kDefaultTimeoutSeconds = 3;
inline constexpr int kMaxTimeoutSeconds = 600;

// The settings of the database strDatabase from KXROOT/cfg/ModelDatabase.ini, section
// [<strDatabase>]: Backend (sqlite, the default, or postgresql), Connection, ConnectTimeout
// and StatementTimeout (whole seconds, 1 to 600; anything else gives the default). Answers
// false with the reason when KXROOT is unset or empty or the settings cannot be used.
bool ReadModelDbSettings(const std::string& strDatabase, CModelDbSettings& settings, std::string& strError);
