// frserver: the stand-in fault-record server, serving COMTRADE recordings until SIGTERM or SIGINT.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <thread>

#include "standins/frserver/fr_server.h"
#include "standins/frserver/index/index_location.h"
#include "standins/frserver/server_options.h"
#include "standins/version_option.h"

namespace {

// Blocks the stop signals in every thread, so that only the waiting thread receives them.
sigset_t BlockStopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signals;
}

// The index's file in the state folder when none is named; without one, no index.
void ChooseIndexFile(CServerOptions& options) {
  if (!options.m_bIndex || !options.m_index.strPgConnection.empty() || !options.m_index.strSqliteFile.empty()) return;
  std::string strError;
  options.m_index.strSqliteFile = DefaultIndexFile(options.m_strDataDir, strError);
  if (!strError.empty()) {
    std::cerr << "frserver: " << strError << "; lists come from the folder\n";
    options.m_bIndex = false;
  }
}

int Serve(CServerOptions options) {
  const sigset_t signals = BlockStopSignals();
  // Past a file-size limit a write fails (the index says so) instead of ending the server.
  signal(SIGXFSZ, SIG_IGN);
  ChooseIndexFile(options);
  CFrServer server(options);
  std::string strError;
  if (!server.Bind(strError)) {
    std::cerr << "frserver: " << strError << "\n";
    return 1;
  }
  std::cout << server.Port() << std::endl;  // one line, flushed: scripts wait for it
  std::cerr << "frserver: serving " << options.m_strDataDir << " on http://" << options.m_strListen << ":"
            << server.Port() << "/\n";
  if (options.m_bIndex) {
    std::cerr << "frserver: index "
              << (options.m_index.strPgConnection.empty() ? options.m_index.strSqliteFile : "in PostgreSQL") << "\n";
  }
  std::thread stopper([&server, signals] {
    int nSignal = 0;
    sigwait(&signals, &nSignal);
    server.Stop();
  });
  const bool bServed = server.Run();
  kill(getpid(), SIGTERM);  // wakes the waiting thread when serving ended by itself; pending otherwise
  stopper.join();
  return bServed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (AnswerVersion("frserver", argc, argv)) return 0;
  CServerOptions options;
  std::string strError;
  switch (ParseServerOptions(argc, argv, options, strError)) {
    case OptionsOutcome::Help:
      std::cout << ServerUsage();
      return 0;
    case OptionsOutcome::Invalid:
      std::cerr << "frserver: " << strError << "\n" << ServerUsage();
      return 2;
    default:
      return Serve(options);
  }
}
