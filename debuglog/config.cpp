// The log's configuration lookup: where debug.ini is, its settings, the log folder and path.
#include <cstdlib>
#include <cstring>

#include "debuglog/bounded_text.h"
#include "debuglog/debug_log.h"
#include "platform/afx_file.h"
#include "platform/path_sep.h"
#include "platform/win_api.h"

namespace {

// KXROOT, or null when it is unset or empty (an empty root would name the file system's root).
const char* RootFolder() {
  const char* pszRoot = std::getenv("KXROOT");
  return (pszRoot != nullptr && pszRoot[0] != '\0') ? pszRoot : nullptr;
}

int ReadKey(const char* pszSection, const char* pszKey, int nDefault, const char* file) {
  return static_cast<int>(GetPrivateProfileIntA(pszSection, pszKey, nDefault, file));
}

}  // namespace

int PathExists(const char* name) {
  CFileFind finder;
  int nFound = finder.FindFile(name);
  finder.Close();
  return nFound;
}

int GetHostDirectory(char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  std::memset(buffer, 0, static_cast<size_t>(size));
  char szModule[512] = {0};
  DWORD nLength = GetModuleFileNameA(nullptr, szModule, sizeof(szModule));
  // A cut path would name another folder: give nothing rather than a wrong place.
  if (nLength == 0 || nLength >= sizeof(szModule)) return 0;
  const char* pszSep = std::strrchr(szModule, FR_PATH_SEP_CHAR);
  if (pszSep == nullptr) return 0;
  size_t nFolder = static_cast<size_t>(pszSep - szModule);
  if (nFolder >= static_cast<size_t>(size)) return 0;
  std::memcpy(buffer, szModule, nFolder);
  return static_cast<int>(nFolder + 1);
}

int EnsureDirectory(const char* path) {
  int nExists = PathExists(path);
  if (nExists) return nExists;
  return CreateDirectoryA(path, nullptr);
}

int CDebugLog::LoadConfig() {
  char debugFile[512] = {0};
  const char* pszRoot = RootFolder();
  int bFoundUnderRoot = 0;
  if (pszRoot != nullptr) {
    // A root too long for the buffer cannot hold a readable debug.ini: it counts as not found.
    CopyCut(debugFile, sizeof(debugFile), pszRoot);
    if (std::strlen(pszRoot) < sizeof(debugFile) &&
        AppendWhole(debugFile, sizeof(debugFile), FR_PATH_SEP "cfg" FR_PATH_SEP "debug.ini")) {
      bFoundUnderRoot = PathExists(debugFile) ? 1 : 0;
    }
  }
  if (!bFoundUnderRoot) {
    if (!GetHostDirectory(debugFile, sizeof(debugFile)) ||
        !AppendWhole(debugFile, sizeof(debugFile), FR_PATH_SEP "debug.ini")) {
      return 0;
    }
  }
  if (!ReadSettings(debugFile)) return 0;
  return BuildLogPath(bFoundUnderRoot);
}

int CDebugLog::ReadSettings(const char* file) {
  if (file == nullptr || !PathExists(file)) return 0;
  if (ReadKey(m_szModule, "DebugFlag", 0, file) != 1) return 0;
  m_nMaxFiles = ReadKey(m_szModule, "MaxFiles", 512, file);
  m_nMaxFileSize = ReadKey(m_szModule, "MaxFileSize", 524288, file);
  m_nDebugLevel = ReadKey(m_szModule, "DebugLevel", 0, file);
  m_bDataLog = ReadKey(m_szModule, "DataLog", 0, file) == 1 ? 1 : 0;
  m_nOnlyLogRTUNo = ReadKey(m_szModule, "OnlyLogRTUNo", 0, file);
  m_nDataLogType = ReadKey(m_szModule, "DataLogType", 0, file);
  m_nStatisticsCount = ReadKey(m_szModule, "StatisticsCount", 0, file);
  return 1;
}

// The folder and the path are built aside and replace the members only together, and only when
// the root exists and the folder fits whole; a cut folder name would point somewhere else.
int CDebugLog::BuildLogPath(int bFoundUnderRoot) {
  char szDir[512] = {0};
  if (bFoundUnderRoot) {
    const char* pszRoot = RootFolder();
    if (pszRoot == nullptr || std::strlen(pszRoot) >= sizeof(szDir)) return 0;
    CopyCut(szDir, sizeof(szDir), pszRoot);
  } else if (!GetHostDirectory(szDir, sizeof(szDir))) {
    return 0;
  }
  int nExists = PathExists(szDir);
  if (!nExists) return 0;
  if (!AppendWhole(szDir, sizeof(szDir), FR_PATH_SEP "log")) return 0;
  if (m_szModule[0] != '\0' &&
      (!AppendWhole(szDir, sizeof(szDir), FR_PATH_SEP) || !AppendWhole(szDir, sizeof(szDir), m_szModule))) {
    return 0;
  }
  CopyCut(m_szLogDir, sizeof(m_szLogDir), szDir);
  // "%s" FR_PATH_SEP "%s" of folder and file name, cut to 511 characters.
  CopyCut(m_szLogPath, sizeof(m_szLogPath), m_szLogDir);
  AppendCut(m_szLogPath, sizeof(m_szLogPath), FR_PATH_SEP);
  AppendCut(m_szLogPath, sizeof(m_szLogPath), m_szFileName);
  return nExists;
}
