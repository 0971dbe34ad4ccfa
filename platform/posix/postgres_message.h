// libpq's and the server's messages made fit to show: on one line, and with no value of the
// connection's settings or of libpq's environment in them.
#pragma once
#include <string>
#include <utility>
#include <vector>

struct pg_conn;

// Collects the values a message must not show, each with the keyword shown in its place
// ("<user>", "<PGDATABASE>"): a value may be anything, a password put where none belongs included.
class CValueMask {
 public:
  // strDatabase, the database the statement names, stays visible: a connection is only ever
  // made to that name.
  explicit CValueMask(const std::string& strDatabase) : m_strDatabase(strDatabase) {}

  // The value of strKeyword, and the parts within it (a host of a list, a user in a URI, a
  // setting in the options).
  void Add(const std::string& strKeyword, const std::string& strValue);
  // The value of every environment variable whose name starts with "PG".
  void AddEnvironment();
  // Every value the connection took from anywhere but libpq's built-in defaults (a service file),
  // except those the plug-in sets itself.
  void AddConnection(pg_conn* pConn);

  // pszMessage on one line, every value replaced by its keyword.
  std::string Masked(const char* pszMessage) const;

 private:
  void AddPattern(const std::string& strKeyword, const std::string& strText);

  std::string m_strDatabase;
  std::vector<std::pair<std::string, std::string>> m_patterns;  // text, keyword; longest first
};
