// Whether the host has been asked to stop: a host that takes SIGINT, SIGTERM and SIGHUP synchronously
// (frhost --stay) keeps them blocked, so they wait as pending signals until it looks.
#pragma once

// True when SIGINT, SIGTERM or SIGHUP is pending for the process or the calling thread; it stays pending.
bool HostAskedToStop();
