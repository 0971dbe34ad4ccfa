// Drives the plug-in through its factory and its interface operations, as the platform's host does.
#include "standins/frhost/plugin_session.h"

#include <dlfcn.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/afx_wnd.h"
#include "platform/qp_plugin_core.h"
#include "standins/frhost/loaded_export.h"
#include "standins/frhost/plugin_output.h"
#include "standins/frhost/stop_signals.h"
#include "standins/frhost/viewer_closed_wait.h"
#include "viewer/exports/viewer_closed_hook.h"

namespace {

// Owns the dlopen handle, so the library is released on every path.
class CLoadedLibrary {
 public:
  explicit CLoadedLibrary(const std::string& strPath) : m_hLib(dlopen(strPath.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (m_hLib == nullptr) {
      const char* pszError = dlerror();
      m_strError = pszError ? pszError : "unknown error";
    }
  }
  ~CLoadedLibrary() {
    if (m_hLib != nullptr) dlclose(m_hLib);
  }
  CLoadedLibrary(const CLoadedLibrary&) = delete;
  CLoadedLibrary& operator=(const CLoadedLibrary&) = delete;

  bool IsLoaded() const { return m_hLib != nullptr; }
  const std::string& Error() const { return m_strError; }

  // The factory export, or null when the library does not export it.
  PFN_CREATEPLUGIN FindFactory() const {
    dlerror();
    return reinterpret_cast<PFN_CREATEPLUGIN>(dlsym(m_hLib, "CreatePlugIn"));
  }

 private:
  void* m_hLib;
  std::string m_strError;
};

// Opens the plug-in nLaunches times in wnd; the first launch that answers 0 ends the series.
HostExitCode ShowInWindow(CQPPlugInCore* pPlugIn, CWnd& wnd, const HostOptions& opts) {
  for (int i = 1; i <= opts.nLaunches; ++i) {
    std::fprintf(stderr, "frhost: ShowPlugIn(window 0x%lx, %d, %d, %d, %d), launch %d\n", opts.ulWindowHandle,
                 opts.nLeft, opts.nTop, opts.nRight, opts.nBottom, i);
    BOOL bShown = pPlugIn->ShowPlugIn(&wnd, opts.nLeft, opts.nTop, opts.nRight, opts.nBottom, 0, 0, 0);
    if (!bShown) {
      std::fprintf(stderr,
                   "frhost: ShowPlugIn answered 0: the user-interface library could not be loaded "
                   "(see the plug-in's log)\n");
      return HOST_SHOW_FAILED;
    }
  }
  return HOST_OK;
}

// True when the user-interface library says that its batch browse in the window read nothing.
bool BrowseReadNothing(CWnd& wnd) {
  const CLoadedExport found = FindLoadedExport(FRUI_BROWSE_READ_SOMETHING);
  if (found.pfnExport == nullptr) return false;
  const int nRead = reinterpret_cast<PFN_BROWSEREADSOMETHING>(found.pfnExport)(wnd.GetSafeHwnd());
  dlclose(found.hLibrary);
  return nRead == 0;
}

// Where the plug-in's standard output goes; false when a file named on the command line cannot be
// opened. The default file, when it cannot be, leaves it on the terminal with a warning.
bool SendPlugInOutput(const HostOptions& opts, CPluginOutput& output) {
  if (opts.strPlugInOutput == "-") return true;
  std::string strError;
  if (!opts.strPlugInOutput.empty()) {
    if (output.Begin(opts.strPlugInOutput, strError)) return true;
    std::fprintf(stderr, "frhost: --plugin-output: %s\n", strError.c_str());
    return false;
  }
  const char* pszRoot = std::getenv("KXROOT");
  if (pszRoot == nullptr || *pszRoot == '\0') {
    strError = "KXROOT is not set";
  } else if (output.Begin(std::string(pszRoot) + "/log/frhost-plugin.out", strError)) {
    return true;
  }
  std::fprintf(stderr, "frhost: the plug-in's standard output stays on the terminal: %s\n", strError.c_str());
  return true;
}

}  // namespace

HostExitCode RunPlugInSession(const HostOptions& opts) {
  // Before anything of the plug-in runs, so that the threads it starts inherit the block.
  if (opts.bStay && !BlockStopSignals()) {
    std::fprintf(stderr, "frhost: cannot block SIGINT, SIGTERM and SIGHUP for --stay\n");
    return HOST_USAGE;
  }
  CPluginOutput plugInOutput;  // before the library: the last of its output is copied after it goes
  if (!SendPlugInOutput(opts, plugInOutput)) return HOST_USAGE;
  // A name without a folder would send dlopen to the system's search; the host loads by path.
  std::string strPath = opts.strLibraryPath.find('/') == std::string::npos ? "./" + opts.strLibraryPath
                                                                           : opts.strLibraryPath;
  CLoadedLibrary library(strPath);
  if (!library.IsLoaded()) {
    std::fprintf(stderr, "frhost: cannot load the plug-in %s: %s\n", opts.strLibraryPath.c_str(),
                 library.Error().c_str());
    return HOST_LIBRARY_NOT_LOADABLE;
  }
  PFN_CREATEPLUGIN pfnCreatePlugIn = library.FindFactory();
  if (pfnCreatePlugIn == nullptr) {
    std::fprintf(stderr, "frhost: %s does not export CreatePlugIn\n", opts.strLibraryPath.c_str());
    return HOST_FACTORY_MISSING;
  }
  CQPPlugInCore* pPlugIn = pfnCreatePlugIn(opts.strPlugInArg.c_str());
  if (pPlugIn == nullptr) {
    std::fprintf(stderr, "frhost: CreatePlugIn(\"%s\") answered null\n", opts.strPlugInArg.c_str());
    return HOST_CREATE_FAILED;
  }
  CWnd wnd(reinterpret_cast<HWND>(opts.ulWindowHandle));
  HostExitCode eResult = ShowInWindow(pPlugIn, wnd, opts);
  if (eResult == HOST_OK && BrowseReadNothing(wnd)) {
    std::fprintf(stderr, "frhost: the browse read nothing from the server (see the notes above)\n");
    eResult = HOST_NOTHING_READ;
  }
  if (eResult == HOST_OK && opts.bStay) {
    CViewerClosedWait viewerClosed;
    const bool bHooked = viewerClosed.Register();
    std::fprintf(stderr, "frhost: staying until %s\n",
                 bHooked ? "SIGINT, SIGTERM, SIGHUP or the live viewer's Close" : "SIGINT, SIGTERM or SIGHUP");
    const int nSignal = WaitForStopSignal(viewerClosed.Descriptor());
    std::fprintf(stderr, "frhost: %s\n",
                 nSignal == 0        ? "the live viewer was closed"
                 : nSignal == SIGINT ? "SIGINT received"
                 : nSignal == SIGHUP ? "SIGHUP received"
                                     : "SIGTERM received");
  }
  // The object must go before its library: its destructor runs the library's code.
  delete pPlugIn;
  std::fprintf(stderr, "frhost: plug-in destroyed\n");
  return eResult;
}
