// The fault-record server: the three requests over HTTP, on an address and port of choice.
#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "standins/frserver/index/recording_index.h"
#include "standins/frserver/request_handlers.h"

class CLiveHttpServer;

struct CServerOptions {
  std::string m_strDataDir;
  std::string m_strListen = "127.0.0.1";
  int m_nPort = 8000;  // 0: the system picks a free port
  int m_nThreads = 0;  // 0: one per processor, at least 8
  size_t m_nMaxBodyBytes = 1 << 20;
  CServerSettings m_settings;
  bool m_bIndex = false;  // keep an index of the data folder (the program's default; off here for tests)
  CIndexOptions m_index;
};

// The worker threads a server of nWanted (0: the default) has.
int WorkerThreads(int nWanted);

class CFrServer {
 public:
  explicit CFrServer(const CServerOptions& options);
  ~CFrServer();
  CFrServer(const CFrServer&) = delete;
  CFrServer& operator=(const CFrServer&) = delete;

  // Opens the listening socket and serves from then on; afterwards Port() tells the port.
  bool Bind(std::string& strError);
  int Port() const { return m_nPort; }
  // Null when the server keeps no index.
  CRecordingIndex* Index() const { return m_pIndex.get(); }

  // Starts the index (when one is kept) and serves until Stop(); answers false when serving
  // could not start.
  bool Run();
  // Safe from any thread, also before Run() has started or after it has ended.
  void Stop();

 private:
  CServerOptions m_options;
  CRequestHandlers m_handlers;
  std::unique_ptr<CRecordingIndex> m_pIndex;
  std::unique_ptr<CLiveHttpServer> m_server;
  int m_nPort = -1;
  std::mutex m_mutex;
  std::condition_variable m_stopped;
  bool m_bStopRequested = false;
};
