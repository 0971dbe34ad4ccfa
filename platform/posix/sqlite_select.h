// The SQLite backend of CKX_DBOption: one select on a model-database file, opened read-only.
#pragma once
#include <string>

#include "platform/posix/model_db_rows.h"

// Runs the mapped statement on the file and keeps at most nMaxRows of its rows (all when
// negative; no further row is stepped to); nothing is created when the file is missing. Answers
// false with the reason when the file cannot be opened or the statement is not one read-only
// statement or fails.
bool SelectFromSqlite(const std::string& strPath, const std::string& strSql, int nMaxRows, CRows& rows,
                      std::string& strError);
