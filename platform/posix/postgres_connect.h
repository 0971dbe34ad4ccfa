// One connection to PostgreSQL with the model database's connection rules: no password in the
// connection string, texts in UTF-8, every wait bounded, and no setting's value in a message.
#pragma once
#include <chrono>
#include <memory>
#include <string>

#include "platform/posix/model_db_settings.h"
#include "platform/posix/postgres_message.h"

struct pg_conn;

struct CPgConnectionCloser {
  void operator()(pg_conn* pConn) const;
};
typedef std::unique_ptr<pg_conn, CPgConnectionCloser> CPgConnection;
typedef std::chrono::steady_clock CPgClock;

// Connects to the first host of the settings' connection string that answers, each host within
// the connect bound, with the settings' statement bound on the server; every transaction is
// read-only when bReadOnly is set. When strDatabase is not empty the connection must name that
// database (without regard to case), else nothing is sent. Every value of the string and of
// libpq's environment goes into mask. Null with the reason (masked) when no connection is made.
CPgConnection ConnectToPostgres(const CModelDbSettings& settings, const std::string& strDatabase, bool bReadOnly,
                                CValueMask& mask, std::string& strError);

// Waits until the connection's socket is ready for reading (or writing); false when the
// deadline passes first or the socket is gone.
bool WaitForPgSocket(pg_conn* pConn, bool bForWriting, CPgClock::time_point deadline);
