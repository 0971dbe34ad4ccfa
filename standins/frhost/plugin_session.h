// One life of the plug-in as the host sees it: load, create, open in a window, destroy, unload.
#pragma once
#include <string>

#include "standins/frhost/host_options.h"

// The host's exit codes, one per way the session can end.
enum HostExitCode {
  HOST_OK = 0,
  HOST_USAGE = 1,
  HOST_LIBRARY_NOT_LOADABLE = 2,
  HOST_FACTORY_MISSING = 3,
  HOST_CREATE_FAILED = 4,
  HOST_SHOW_FAILED = 5,
  HOST_NOTHING_READ = 6,  // the batch browse read nothing from the server
};

// Runs the whole session with the options given, printing each step and each failure to
// standard error; the object is destroyed and the library released on every path.
HostExitCode RunPlugInSession(const HostOptions& opts);
