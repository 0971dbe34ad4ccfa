// SIGINT and SIGTERM taken synchronously with sigwait: no handler runs inside the plug-in's code.
#include "tools/frhost/stop_signals.h"

#include <pthread.h>
#include <signal.h>

namespace {

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

bool BlockStopSignals() {
  sigset_t set = StopSet();
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return false;
  // A shell starts a background command with SIGINT ignored, and an ignored signal is dropped
  // even while blocked: the default disposition lets it stay pending for the wait.
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  return true;
}

int WaitForStopSignal() {
  sigset_t set = StopSet();
  int nSignal = 0;
  while (sigwait(&set, &nSignal) != 0) {
  }
  return nSignal;
}
