// Test helpers for the log: a temporary KXROOT with real files, and failing system calls.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os_calls.h"
#include "support/file_text.h"
#include "support/scoped_env.h"

// A folder made with mkdtemp, removed with everything in it at the end.
class CTempFolder {
 public:
  CTempFolder() {
    char szTemplate[] = "/tmp/frlog-XXXXXX";
    const char* pszMade = mkdtemp(szTemplate);
    m_strPath = pszMade != nullptr ? pszMade : "";
  }
  ~CTempFolder() {
    if (!m_strPath.empty()) RemoveTree(m_strPath);
  }
  const std::string& Path() const { return m_strPath; }
  std::string operator/(const std::string& strRelative) const { return m_strPath + "/" + strRelative; }

  static void RemoveTree(const std::string& strPath) {
    std::string strCommand = "rm -rf '" + strPath + "'";
    if (std::system(strCommand.c_str()) != 0) ADD_FAILURE() << "cannot remove " << strPath;
  }

 private:
  std::string m_strPath;
};

// The mutex files this test process and its children make go into a folder of the process's
// own, removed at its exit, so the tests leave none in the user's shared folder.
class CProcessLockFolder {
 public:
  CProcessLockFolder() : m_env("FR_LOCK_DIR", (m_folder / "locks").c_str()) {}

 private:
  CTempFolder m_folder;
  CScopedEnv m_env;
};
inline CProcessLockFolder g_processLockFolder;

inline void MakeFolders(const std::string& strPath) {
  std::string strCommand = "mkdir -p '" + strPath + "'";
  ASSERT_EQ(std::system(strCommand.c_str()), 0) << strPath;
}

// Writes the file whole; a failure fails the test.
inline void WriteWholeFile(const std::string& strPath, const std::string& strText) {
  ASSERT_TRUE(WriteFileText(strPath, strText)) << strPath;
}

inline bool FileExists(const std::string& strPath) {
  struct stat st;
  return lstat(strPath.c_str(), &st) == 0;
}

inline std::vector<std::string> SplitLines(const std::string& strText) {
  std::vector<std::string> lines;
  std::stringstream ss(strText);
  std::string strLine;
  while (std::getline(ss, strLine)) lines.push_back(strLine);
  return lines;
}

// A root folder with cfg/ and log/ and the KXROOT pointing at it.
class LogRootTest : public ::testing::Test {
 protected:
  static constexpr const char* kModule = "TESTMOD";
  static constexpr const char* kFile = "test.log";

  void SetUp() override {
    ASSERT_FALSE(m_root.Path().empty());
    MakeFolders(m_root / "cfg");
    MakeFolders(m_root / "log");
  }

  // Writes cfg/debug.ini with the given keys in the section of kModule.
  void Configure(const std::string& strKeys, const std::string& strSection = kModule) {
    WriteWholeFile(m_root / "cfg/debug.ini", "[" + strSection + "]\n" + strKeys);
  }
  std::string LogPath(const std::string& strFile = kFile) const {
    return m_root / ("log/" + std::string(kModule) + "/" + strFile);
  }
  std::string LogText(const std::string& strFile = kFile) const { return ReadFileText(LogPath(strFile)); }

  CTempFolder m_root;
  CScopedEnv m_env{"KXROOT", m_root.Path().c_str()};
};

// What a file holds after the start banner and, when present, the date line.
inline std::string BodyAfterBanner(const std::string& strText) {
  static const std::string kBanner = "\n\n\n------- New log system start -------\n";
  if (strText.compare(0, kBanner.size(), kBanner) != 0) return "<no banner>" + strText;
  std::string strRest = strText.substr(kBanner.size());
  if (strRest.compare(0, 6, "Date: ") == 0) strRest = strRest.substr(strRest.find('\n') + 1);
  return strRest;
}

// Makes chosen system calls fail: a call whose path ends with the suffix fails with EACCES.
// For "open" and "openat" only the opens of the given access mode (O_RDONLY, O_WRONLY, O_RDWR)
// fail, and with bOpenOnlyExisting only those that would not create the file. A non-zero
// nAllocateError is the error of every "fallocate"; every "mkdir" or "linkat" fails with EACCES
// when strFailingCall names it.
struct FR_FAILURE_RULE {
  std::string strOpenSuffix;
  int nOpenAccess = -1;
  std::string strRenameSuffix;
  std::vector<std::string> unlinkSuffixes;
  bool bOpenOnlyExisting = false;
  int nAllocateError = 0;
  std::string strFailingCall{};
};

inline FR_FAILURE_RULE& FailureRule() {
  static FR_FAILURE_RULE rule;
  return rule;
}

// How many calls the rule refused: a rule that nothing meets tests nothing.
inline int& RefusedCalls() {
  static int nRefused = 0;
  return nRefused;
}

inline int Refuse(int nError) {
  ++RefusedCalls();
  errno = nError;
  return -1;
}

inline bool EndsWith(const std::string& str, const std::string& strSuffix) {
  return !strSuffix.empty() && str.size() >= strSuffix.size() &&
         str.compare(str.size() - strSuffix.size(), strSuffix.size(), strSuffix) == 0;
}

inline bool OpenRefused(const char* pszPath, int nFlags) {
  const FR_FAILURE_RULE& rule = FailureRule();
  return EndsWith(pszPath, rule.strOpenSuffix) && (nFlags & O_ACCMODE) == rule.nOpenAccess &&
         !(rule.bOpenOnlyExisting && (nFlags & O_CREAT));
}

inline int FailingOpen(const char* pszPath, int nFlags, int nMode) {
  if (OpenRefused(pszPath, nFlags)) return Refuse(EACCES);
  return open(pszPath, nFlags, static_cast<mode_t>(nMode));
}

inline int FailingOpenAt(int fdFolder, const char* pszPath, int nFlags, int nMode) {
  if (OpenRefused(pszPath, nFlags)) return Refuse(EACCES);
  return openat(fdFolder, pszPath, nFlags, static_cast<mode_t>(nMode));
}

inline int FailingAllocate(int fd, long long nOffset, long long nLength) {
  if (FailureRule().nAllocateError != 0) return Refuse(FailureRule().nAllocateError);
  int nError = posix_fallocate(fd, static_cast<off_t>(nOffset), static_cast<off_t>(nLength));
  errno = nError;
  return nError == 0 ? 0 : -1;
}

inline int FailingMkdir(const char* pszPath, int nMode) {
  if (FailureRule().strFailingCall == "mkdir") return Refuse(EACCES);
  return mkdir(pszPath, static_cast<mode_t>(nMode));
}

inline int FailingLinkAt(int fdFromFolder, const char* pszFrom, int fdToFolder, const char* pszTo) {
  if (FailureRule().strFailingCall == "linkat") return Refuse(EACCES);
  return linkat(fdFromFolder, pszFrom, fdToFolder, pszTo, 0);
}

// Keeps the no-replace rule of the table's own rename.
inline int FailingRename(const char* pszFrom, const char* pszTo) {
  if (EndsWith(pszFrom, FailureRule().strRenameSuffix)) return Refuse(EACCES);
  return renameat2(AT_FDCWD, pszFrom, AT_FDCWD, pszTo, RENAME_NOREPLACE);
}

inline int FailingUnlink(const char* pszPath) {
  for (const std::string& strSuffix : FailureRule().unlinkSuffixes) {
    if (EndsWith(pszPath, strSuffix)) return Refuse(EACCES);
  }
  return unlink(pszPath);
}

// Installs the failing calls for a scope and restores the system's own afterwards.
class CFailureScope {
 public:
  explicit CFailureScope(const FR_FAILURE_RULE& rule) {
    FailureRule() = rule;
    RefusedCalls() = 0;
    FrSetSystemCall("open", reinterpret_cast<FR_SYSCALL_PTR>(FailingOpen));
    FrSetSystemCall("openat", reinterpret_cast<FR_SYSCALL_PTR>(FailingOpenAt));
    FrSetSystemCall("fallocate", reinterpret_cast<FR_SYSCALL_PTR>(FailingAllocate));
    FrSetSystemCall("mkdir", reinterpret_cast<FR_SYSCALL_PTR>(FailingMkdir));
    FrSetSystemCall("linkat", reinterpret_cast<FR_SYSCALL_PTR>(FailingLinkAt));
    FrSetSystemCall("rename", reinterpret_cast<FR_SYSCALL_PTR>(FailingRename));
    FrSetSystemCall("unlink", reinterpret_cast<FR_SYSCALL_PTR>(FailingUnlink));
  }
  ~CFailureScope() {
    for (const char* pszCall : {"open", "openat", "fallocate", "mkdir", "linkat", "rename", "unlink"}) {
      FrSetSystemCall(pszCall, nullptr);
    }
    FailureRule() = FR_FAILURE_RULE();
  }
  // The calls refused since the scope began.
  int Refused() const { return RefusedCalls(); }
};
