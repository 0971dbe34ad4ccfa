// Command-line options of frhost: which plug-in to load, the window placement and the factory's argument.
#pragma once
#include <string>

struct HostOptions {
  std::string strLibraryPath;  // empty: DefaultLibraryPath
  std::string strPlugInArg;
  unsigned long ulWindowHandle = 0x1001;
  int nLeft = 0;
  int nTop = 0;
  int nRight = 1024;
  int nBottom = 768;
  int nLaunches = 1;
  bool bStay = false;           // keep the plug-in open until SIGINT, SIGTERM or SIGHUP
  std::string strPlugInOutput;  // empty: the default file; "-": the terminal
  bool bHelp = false;
};

// Fills opts from argv; answers false with strError set when an option is unknown or malformed.
bool ParseHostOptions(int argc, char** argv, HostOptions& opts, std::string& strError);

// The --help text.
std::string HostUsage(const char* pszProgram);

// The default plug-in path for an executable at strExePath: libfaultrecord.so in the installed
// plug-in folder relative to the executable's folder when it is there, else in the build folder's
// <its folder>/../lib.
std::string DefaultLibraryPath(const std::string& strExePath);
