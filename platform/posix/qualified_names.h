// The qualified table names DATABASE.dbo.TABLE of a model-database statement, mapped for a backend.
#pragma once
#include <string>

// What a qualified name becomes: the bare table for SQLite, where the file is the database and
// has no schemas; schema and table for PostgreSQL, where the connection names the database.
enum class EQualifiedForm { kQuotedTable, kSchemaAndTable };

// Maps every DATABASE.dbo.TABLE outside literals and comments onto the form and reports the
// database name. Answers false when no qualified name is there or two name different databases.
bool MapQualifiedNames(const std::string& strSql, EQualifiedForm form, std::string& strMapped,
                       std::string& strDatabase);
