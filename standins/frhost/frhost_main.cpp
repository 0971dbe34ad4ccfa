// frhost: the stand-in host; loads the fault-record plug-in, opens it in a window and destroys it.
#include <unistd.h>

#include <climits>
#include <cstdio>

#include "standins/frhost/host_options.h"
#include "standins/frhost/plugin_session.h"
#include "standins/version_option.h"

namespace {

// The path of this executable, for the default plug-in path; empty when it cannot be read.
std::string ExecutablePath() {
  char szPath[PATH_MAX] = {};
  ssize_t nLen = readlink("/proc/self/exe", szPath, sizeof(szPath) - 1);
  return nLen > 0 ? std::string(szPath, static_cast<size_t>(nLen)) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  if (AnswerVersion("frhost", argc, argv)) return HOST_OK;
  HostOptions opts;
  std::string strError;
  if (!ParseHostOptions(argc, argv, opts, strError)) {
    std::fprintf(stderr, "frhost: %s (try --help)\n", strError.c_str());
    return HOST_USAGE;
  }
  if (opts.bHelp) {
    std::fputs(HostUsage(argv[0]).c_str(), stdout);
    return HOST_OK;
  }
  if (opts.strLibraryPath.empty()) opts.strLibraryPath = DefaultLibraryPath(ExecutablePath());
  return RunPlugInSession(opts);
}
