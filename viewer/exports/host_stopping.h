// Whether the host has been asked to stop: a host that takes SIGINT and SIGTERM synchronously
// (frhost --stay) keeps them blocked, so they wait as pending signals until it looks.
#pragma once

// True when SIGINT or SIGTERM is pending for the process or the calling thread; it stays pending.
bool HostAskedToStop();
