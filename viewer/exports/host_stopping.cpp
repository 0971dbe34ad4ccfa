// A browse that draws dozens of charts after a long query would keep such a host waiting for
// seconds; the flow looks here between its steps and ends early instead.
#include "viewer/exports/host_stopping.h"

#include <signal.h>

bool HostAskedToStop() {
  sigset_t pending;
  sigemptyset(&pending);
  if (sigpending(&pending) != 0) return false;
  return sigismember(&pending, SIGTERM) == 1 || sigismember(&pending, SIGINT) == 1 ||
         sigismember(&pending, SIGHUP) == 1;
}
