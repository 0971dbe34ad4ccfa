// A real PostgreSQL server for the tests: a fresh cluster in a temporary folder on a free port of
// 127.0.0.1 and a socket folder of its own, run as an unprivileged user when the tests run as root.
#pragma once
#include <sys/types.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "temp_root.h"

struct pg_conn;

// Creates the cluster (superuser kxadmin, trusted over the socket; every TCP login needs its
// password, SCRAM), the database kxmodel with schema dbo and the login role kxreader, which may
// read what the superuser creates in dbo. Error() says what failed, empty when the server runs.
// The server is stopped when the object goes, and dies with the test process.
class CPostgresCluster {
 public:
  CPostgresCluster();
  ~CPostgresCluster();
  CPostgresCluster(const CPostgresCluster&) = delete;
  CPostgresCluster& operator=(const CPostgresCluster&) = delete;

  const std::string& Error() const { return m_strError; }
  int Port() const { return m_nPort; }
  // Stops the server (fast shutdown) and waits for its end; Start runs it again on the same port.
  bool Stop();
  bool Start();
  // Runs the server again with TLS from the PEM files, which are copied into the cluster's folder.
  bool EnableTls(const std::string& strCertFile, const std::string& strKeyFile);

  // Makes the database kxmodel anew in strEncoding (with the C locale) with schema dbo, which
  // kxreader may read; answers the error text, empty on success.
  std::string MakeModelDatabase(const std::string& strEncoding);
  // Runs the statements as the superuser in the database; answers the error text, empty on success.
  std::string Exec(const std::string& strDatabase, const std::string& strSql,
                   const std::vector<std::optional<std::string>>& params = {}) const;
  // A superuser session that stays open, for a transaction that must outlast a call; its texts are UTF-8.
  class CSession {
   public:
    explicit CSession(const std::string& strConnection);
    ~CSession();
    CSession(const CSession&) = delete;
    CSession& operator=(const CSession&) = delete;
    // Runs the statements; answers the error text, empty on success.
    std::string Exec(const std::string& strSql, const std::vector<std::optional<std::string>>& params = {}) const;

   private:
    pg_conn* m_pConn;
  };
  std::unique_ptr<CSession> OpenSession(const std::string& strDatabase) const;
  // Connection strings without a password: the superuser over the socket, kxreader over TCP.
  std::string AdminConnection(const std::string& strDatabase) const;
  std::string ReaderConnection(const std::string& strDatabase) const;
  const std::string& ReaderPassword() const { return m_strReaderPassword; }
  // Writes a password file (mode 0600) giving kxreader strPassword for this server.
  bool WritePassFile(const std::string& strPath, const std::string& strPassword) const;
  // Every line the server has logged so far; each starts with "<user>@<database> ".
  std::vector<std::string> LogLines() const;

 private:
  bool InitCluster();
  bool PrepareDatabase();
  void ReadLog(int fdLog);

  CTempFolder m_folder{"frpg-"};
  std::string m_strError;
  std::string m_strReaderPassword;
  int m_nPort = 0;
  std::vector<std::string> m_extraSettings;  // "-c name=value" pairs of the server's command line
  pid_t m_pid = -1;
  std::thread m_logReader;
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::string> m_logLines;
  bool m_bReady = false;
  bool m_bLogEnded = false;
};
