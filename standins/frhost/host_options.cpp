// Parses frhost's command line into HostOptions.
#include "standins/frhost/host_options.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Parses a whole number as strtoul does with base 0 (decimal, 0x hexadecimal, 0 octal); false
// unless it starts with a digit, and on trailing text or overflow. strtoul alone would skip
// blanks and take a sign, so " -1" would become the largest value.
bool ParseUnsigned(const char* psz, unsigned long& ulOut) {
  // An empty text fails here too, since its terminator is no digit.
  if (*psz < '0' || *psz > '9') return false;
  char* pEnd = nullptr;
  // strtoul reports overflow through errno alone, as its largest result is also a valid value, and
  // it does not reset errno on success.
  errno = 0;
  ulOut = std::strtoul(psz, &pEnd, 0);
  // The end check also catches digits foreign to the base: "010" is 8, but "08" stops at the 8 and
  // is refused, as is "0x" without digits.
  return errno == 0 && *pEnd == '\0';
}

// Parses "left,top,right,bottom" of signed 32-bit values.
bool ParseRect(const char* psz, HostOptions& opts) {
  long lValues[4];
  const char* p = psz;
  for (int i = 0; i < 4; ++i) {
    char* pEnd = nullptr;
    errno = 0;
    lValues[i] = std::strtol(p, &pEnd, 10);
    // long can be wider than 32 bits, so the range is tested before the casts to int below.
    if (pEnd == p || errno != 0 || lValues[i] < INT32_MIN || lValues[i] > INT32_MAX) return false;
    if (i < 3 && *pEnd != ',') return false;
    if (i == 3 && *pEnd != '\0') return false;
    // This steps over the comma; after the fourth value p is not read again.
    p = pEnd + 1;
  }
  opts.nLeft = static_cast<int>(lValues[0]);
  opts.nTop = static_cast<int>(lValues[1]);
  opts.nRight = static_cast<int>(lValues[2]);
  opts.nBottom = static_cast<int>(lValues[3]);
  return true;
}

// Applies one option that takes a value; false with strError set when the value is bad.
bool ApplyValueOption(const std::string& strName, const char* pszValue, HostOptions& opts, std::string& strError) {
  unsigned long ulValue = 0;
  if (strName == "--library") {
    opts.strLibraryPath = pszValue;
  } else if (strName == "--arg") {
    opts.strPlugInArg = pszValue;
  } else if (strName == "--plugin-output") {
    // An empty value is refused here, while --library and --arg accept one; an empty library path
    // makes main fall back to the default path.
    if (*pszValue == '\0') {
      strError = "--plugin-output wants a file name or -";
      return false;
    }
    opts.strPlugInOutput = pszValue;
  } else if (strName == "--rect") {
    if (!ParseRect(pszValue, opts)) {
      strError = "--rect wants left,top,right,bottom as four integers, got \"" + std::string(pszValue) + "\"";
      return false;
    }
  } else if (strName == "--hwnd") {
    // Zero needs its own test because ParseUnsigned accepts it. Both "0x1001" and "4097" name the
    // same handle.
    if (!ParseUnsigned(pszValue, ulValue) || ulValue == 0) {
      strError = "--hwnd wants a non-zero window handle value, got \"" + std::string(pszValue) + "\"";
      return false;
    }
    opts.ulWindowHandle = ulValue;
  } else {  // --launches
    if (!ParseUnsigned(pszValue, ulValue) || ulValue < 1 || ulValue > 100) {
      strError = "--launches wants a count from 1 to 100, got \"" + std::string(pszValue) + "\"";
      return false;
    }
    // The range test above comes before this cast, so the narrowing cannot change the value.
    opts.nLaunches = static_cast<int>(ulValue);
  }
  return true;
}

// True for the options that take a value.
bool IsValueOption(const std::string& strName) {
  return strName == "--library" || strName == "--arg" || strName == "--rect" || strName == "--hwnd" ||
         strName == "--launches" || strName == "--plugin-output";
}

}  // namespace

// Arguments are applied from left to right, so a repeated option keeps its last value. The first
// error ends the parse, with earlier options already stored in opts. --help does not end it: an
// unknown option after it is still an error.
bool ParseHostOptions(int argc, char** argv, HostOptions& opts, std::string& strError) {
  for (int i = 1; i < argc; ++i) {
    std::string strArg = argv[i];
    if (strArg == "--help" || strArg == "-h") {
      opts.bHelp = true;
      continue;
    }
    if (strArg == "--stay") {
      opts.bStay = true;
      continue;
    }
    std::string strName = strArg;
    const char* pszValue = nullptr;
    // The split is at the first '=', so "--arg=a=b" gives the name "--arg" and the value "a=b".
    // "--stay=1" is refused as unknown, because the flags are compared whole above.
    size_t nEq = strArg.find('=');
    if (strArg.rfind("--", 0) == 0 && nEq != std::string::npos) {
      strName = strArg.substr(0, nEq);
      // The value points into argv and not into strArg, which lives for one pass of the loop only.
      pszValue = argv[i] + nEq + 1;
    }
    if (!IsValueOption(strName)) {
      strError = "unknown option " + strArg;
      return false;
    }
    if (pszValue == nullptr) {
      if (i + 1 == argc) {
        strError = strArg + " needs a value";
        return false;
      }
      // The next argument is taken whatever it looks like, so "--arg --stay" passes the text
      // "--stay" to the plug-in and does not set the flag. The increment keeps the loop from
      // reading it again as an option.
      pszValue = argv[++i];
    }
    if (!ApplyValueOption(strName, pszValue, opts, strError)) return false;
  }
  return true;
}

// The defaults and exit codes are plain text here and must be kept in step by hand with the code
// that sets them.
std::string HostUsage(const char* pszProgram) {
  std::string strUsage = "usage: ";
  strUsage += pszProgram;
  strUsage +=
      " [options]\n"
      "Loads the fault-record plug-in, opens it in a host window and destroys it again.\n"
      "\n"
      "  --library PATH   the plug-in shared object (default, from this program's folder:\n"
      "                   " FR_PLUGIN_FROM_BINDIR
      "/libfaultrecord.so when installed,\n"
      "                   else ../lib/libfaultrecord.so)\n"
      "  --arg TEXT       the argument given to CreatePlugIn (default: empty)\n"
      "  --rect L,T,R,B   the window placement left,top,right,bottom (default: 0,0,1024,768)\n"
      "  --hwnd N         the host window handle value (default: 0x1001)\n"
      "  --launches N     open the plug-in N times in the same window (default: 1)\n"
      "  --stay           keep the plug-in open after the launches until SIGINT, SIGTERM,\n"
      "                   SIGHUP or the live viewer's Close, then destroy it\n"
      "  --plugin-output FILE\n"
      "                   where the plug-in's standard output goes (it prints every reply it\n"
      "                   gets): - for the terminal; default $KXROOT/log/frhost-plugin.out.\n"
      "                   The file keeps the last 4 to 8 MiB: when it reaches 4 MiB it becomes\n"
      "                   FILE.1 and a new one begins. The user-interface library's own text\n"
      "                   stays on the terminal\n"
      "  --help           this text\n"
      "  --version        the version (as the only argument)\n"
      "\n"
      "The plug-in reads its settings below $KXROOT. Exit codes:\n"
      "  0 opened and destroyed   1 usage error   2 library not loadable\n"
      "  3 CreatePlugIn not exported   4 CreatePlugIn answered null   5 ShowPlugIn answered 0\n";
  return strUsage;
}

std::string DefaultLibraryPath(const std::string& strExePath) {
  size_t nSlash = strExePath.rfind('/');
  // "/opt/bin/frhost" gives "/opt/bin". An empty path, which main passes when the executable's own
  // cannot be read, gives ".", so the search then starts from the working directory.
  std::string strFolder = nSlash == std::string::npos ? "." : strExePath.substr(0, nSlash);
  std::string strInstalled = strFolder + "/" FR_PLUGIN_FROM_BINDIR "/libfaultrecord.so";
  // Only existence is tested, so an installed file that cannot be loaded is still chosen. The path
  // below is returned without a test.
  if (access(strInstalled.c_str(), F_OK) == 0) return strInstalled;
  return strFolder + "/../lib/libfaultrecord.so";
}
