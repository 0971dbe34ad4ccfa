// Fixture of the launch tests: a copy of the module beside recording user-interface libraries under
// the names a case needs, a temporary KXROOT with settings, log and model database, and a loopback
// file-list server.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/qp_plugin_core.h"
#include "plugin/faultrecordplug.h"
#include "support/loopback_server.h"
#include "tests/launch/launch_support.h"
#include "tests/plugin/testui/testui_record.h"

namespace frtest {

// Answers "/getFileName_list" on 127.0.0.1 with a set body and keeps every request body. The
// hook runs on the server's thread while the plug-in waits for the reply.
class CFileListServer {
 public:
  CFileListServer();
  CFileListServer(const CFileListServer&) = delete;
  CFileListServer& operator=(const CFileListServer&) = delete;

  int Port() const { return m_server.Port(); }
  void SetReply(const std::string& strBody);
  void SetHook(std::function<void()> hook);
  std::vector<std::string> Bodies();

 private:
  std::mutex m_mutex;
  std::string m_strReply = "{\"result\":200,\"fileName_list\":[]}";
  std::function<void()> m_hook;
  std::vector<std::string> m_bodies;
  CLoopbackServer m_server;  // last: stopped before the state its handler uses goes
};

// The record of one copy of the recording library, read through a handle of the test's own so
// that it outlives the plug-in's release.
class CUiRecord {
 public:
  // The record when the process has the copy loaded, else null.
  static std::unique_ptr<CUiRecord> IfLoaded(const std::filesystem::path& path);
  ~CUiRecord();
  CUiRecord(const CUiRecord&) = delete;
  CUiRecord& operator=(const CUiRecord&) = delete;
  const std::vector<TESTUI_CALL>& Calls() const { return m_pRecord->calls; }
  std::vector<std::string> ExportNames() const;

 private:
  CUiRecord(void* pHandle, TESTUI_RECORD* pRecord) : m_pHandle(pHandle), m_pRecord(pRecord) {}
  void* m_pHandle;
  TESTUI_RECORD* m_pRecord;
};

// True when the process has the library of that path loaded.
bool IsLoaded(const std::filesystem::path& path);

// Fields are compared whole: the stored text followed by zeros up to the field's end.
template <size_t N>
std::string Field(const char (&field)[N]) {
  return std::string(field, N);
}
template <size_t N>
std::string Padded(const std::string& strText) {
  return strText + std::string(N - strText.size(), '\0');
}

inline bool AllZero(const void* pBlock, size_t nSize) {
  const unsigned char* pByte = static_cast<const unsigned char*>(pBlock);
  return std::all_of(pByte, pByte + nSize, [](unsigned char c) { return c == 0; });
}

// nCount groups of device type 201: codes "G1".., descriptions "Group 1".., numbers 1...
std::vector<GroupRow> NumberedGroups(int nCount);

class LaunchTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // cfg/FaultRecordSet.ini: the server keys, then strGeneral in [General], then strRest.
  void WriteSettings(const std::string& strGeneral, const std::string& strRest = "");
  // Creates KXROOT/data/KXMODEL.db holding these groups.
  void WriteGroups(const std::vector<GroupRow>& rows);
  // A copy of the recording library (or of another file) beside the module under strName.
  std::filesystem::path AddUiLibrary(const std::string& strName, const char* pszSource = FR_TESTUI_FILE);
  // Loads the module copy and creates the plug-in object; called by the first Launch.
  void CreatePlugIn();
  // ShowPlugIn in m_parentWnd at the given rectangle.
  BOOL Launch(int left = 10, int top = 20, int right = 110, int bottom = 220);
  // Launch with standard error captured: what the launch wrote there, line by line, goes to stderrLines.
  BOOL LaunchKeepingStderr(std::vector<std::string>& stderrLines);
  // Deletes the plug-in object as the host does; the module stays loaded.
  void DestroyPlugIn();
  // The log lines written so far.
  std::vector<std::string> LogLines() const;
  bool LogHas(const std::string& strText) const;
  // The plug-in logs nothing about its catalogue, so its log never names the model database.
  bool LogNamesTheModelDatabase() const { return LogHas("KXMODEL") || LogHas("Model database"); }
  void* ModuleExport(const char* pszName) const;

  CTempRoot m_root{"frlaunch."};
  CTempFolder m_moduleDir{"frlaunch."};
  CFileListServer m_server;
  CWnd m_parentWnd{reinterpret_cast<HWND>(static_cast<uintptr_t>(0x5A5A10))};
  void* m_pModule = nullptr;
  CQPPlugInCore* m_pCore = nullptr;
  CPlugFaultRecord* m_pPlug = nullptr;
};

}  // namespace frtest
