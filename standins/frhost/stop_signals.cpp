// SIGINT, SIGTERM and SIGHUP taken synchronously through a signal descriptor: no handler runs inside the
// plug-in's code, and the same wait hears the user-interface library's word that its viewer closed.
#include "standins/frhost/stop_signals.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);  // the terminal or the script that started the host went away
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
  // SIGHUP keeps its disposition: one ignored on purpose (nohup) stays ignored.
  return true;
}

int WaitForStopSignal(int fdWoken) {
  sigset_t set = StopSet();
  const int fdSignals = signalfd(-1, &set, SFD_CLOEXEC);
  if (fdSignals < 0) {  // no descriptor to be had: the signals alone
    int nSignal = 0;
    while (sigwait(&set, &nSignal) != 0) {
    }
    return nSignal;
  }
  pollfd waits[2] = {{fdSignals, POLLIN, 0}, {fdWoken, POLLIN, 0}};
  int nSignal = -1;
  while (nSignal < 0) {
    if (poll(waits, fdWoken >= 0 ? 2 : 1, -1) < 0) continue;  // EINTR
    signalfd_siginfo info;
    if ((waits[0].revents & POLLIN) != 0 && read(fdSignals, &info, sizeof info) == sizeof info) {
      nSignal = static_cast<int>(info.ssi_signo);
    } else if ((waits[1].revents & POLLIN) != 0) {
      nSignal = 0;
    }
  }
  close(fdSignals);
  return nSignal;
}
