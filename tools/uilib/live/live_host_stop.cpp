// SIGTERM to the library's own process.
#include "tools/uilib/live/live_host_stop.h"

#include <signal.h>
#include <unistd.h>

void AskHostToStop() { kill(getpid(), SIGTERM); }
