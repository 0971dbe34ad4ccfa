// The PostgreSQL backend of CKX_DBOption: one read-only select on a database server, bounded in time.
#pragma once
#include <string>

#include "platform/posix/model_db_rows.h"
#include "platform/posix/model_db_settings.h"

// Opens one connection with the settings' connection string, read-only, sends strSql (already
// mapped to schema and table) as the only statement and closes the connection before it
// answers. strDatabase, the database the statement named, must be the connection's database
// (compared without regard to case), else the statement is refused unsent. Connecting and the
// statement are each bounded by their time-out. Answers false with the reason, which never
// holds a password: a connection string that carries one is refused.
bool SelectFromPostgres(const CModelDbSettings& settings, const std::string& strDatabase, const std::string& strSql,
                        CRows& rows, std::string& strError);
