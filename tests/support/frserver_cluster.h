// Several frservers on one data folder behind HAProxy, all on 127.0.0.1 and free ports, for the
// tests and the benchmark: the set-up of standins/frserver/haproxy.cfg.in with real processes.
#pragma once
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "child_process.h"

class CFrServerCluster {
 public:
  // strFrServer, strHaproxy: the programs; strConfigTemplate: haproxy.cfg.in; folder: where the
  // filled-in configuration goes (the caller's temporary folder).
  CFrServerCluster(std::string strFrServer, std::string strHaproxy, std::string strConfigTemplate,
                   std::filesystem::path folder);
  ~CFrServerCluster();  // stops HAProxy and every server still running
  CFrServerCluster(const CFrServerCluster&) = delete;
  CFrServerCluster& operator=(const CFrServerCluster&) = delete;

  // Starts one more frserver with these arguments (--data and the index's), through launcher
  // when given (the benchmark's "taskset -c CORES"); false when it reported no port. Its port is
  // ServerPort(i) in the order of the starts.
  bool AddServer(const std::vector<std::string>& args, const std::vector<std::string>& launcher = {});
  int ServerPort(size_t nIndex) const { return m_servers[nIndex].nPort; }
  size_t ServerCount() const { return m_servers.size(); }

  // Starts HAProxy in front of the servers added so far and waits (at most 20 s) until its
  // health checks have found every one of them up; false with Error() set otherwise.
  bool StartProxy(const std::vector<std::string>& launcher = {});
  int ProxyPort() const { return m_nProxyPort; }

  // Stops server nIndex (SIGTERM, as an administrator does) and waits for its end.
  void StopServer(size_t nIndex);
  // The state HAProxy gives each server ("UP", "DOWN", ...), by its statistics page.
  std::vector<std::string> ServerStates() const;
  // True once HAProxy's checks mark server nIndex down (waits at most 20 s).
  bool WaitUntilDown(size_t nIndex) const;

  const std::string& Error() const { return m_strError; }
  // HAProxy's log lines so far (one per request, with its server, status and termination state)
  // that lack strSkip; all of them when strSkip is empty.
  std::vector<std::string> ProxyLog(const std::string& strSkip = "") const;

 private:
  struct CServer {
    std::unique_ptr<CChildProcess> pProcess;
    int nPort = 0;
  };
  std::string FilledConfig() const;

  std::string m_strFrServer, m_strHaproxy, m_strTemplate;
  std::filesystem::path m_folder;
  std::vector<CServer> m_servers;
  CChildProcess m_proxy;
  std::thread m_logReader;
  mutable std::mutex m_logMutex;
  std::vector<std::string> m_proxyLog;
  int m_nProxyPort = 0, m_nStatsPort = 0;
  std::string m_strError;
};
