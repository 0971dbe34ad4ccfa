// The PostgreSQL backend of CKX_DBOption: one read-only select on a database server, bounded in time.
#pragma once
#include <string>

#include "platform/posix/model_db_rows.h"
#include "platform/posix/model_db_settings.h"

// Opens one connection with the settings' connection string, read-only and with texts in UTF-8
// (an SQL_ASCII database's bytes as they are, after a SET that says so), sends strSql (already mapped to schema and table) as the only statement, keeps at most nMaxRows
// of its rows (all when negative; the rest are not read) and closes the connection before it
// answers. strDatabase, the database the statement named, must be the connection's database
// (compared without regard to case), else the statement is refused unsent. Each host's attempt
// to connect and the statement are bounded by their time-outs. Answers false with the reason,
// which never shows a value of the connection string or of libpq's environment, only their
// keywords; a connection string that carries a password is refused.
bool SelectFromPostgres(const CModelDbSettings& settings, const std::string& strDatabase, const std::string& strSql,
                        int nMaxRows, CRows& rows, std::string& strError);
