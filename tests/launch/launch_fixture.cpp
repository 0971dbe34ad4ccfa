// Fixture of the launch tests: module copies, recording libraries, KXROOT files and the file-list server.
#include "tests/launch/launch_fixture.h"

#include <dlfcn.h>

#include <sstream>

#include "tests/support/captured_output.h"

namespace fs = std::filesystem;

namespace frtest {

// The handler captures this and runs on the server's thread, so the state it shares with the test
// is touched only under m_mutex.
CFileListServer::CFileListServer()
    : m_server([this](httplib::Server& server) {
        server.Post("/getFileName_list", [this](const httplib::Request& req, httplib::Response& res) {
          std::function<void()> hook;
          std::string strReply;
          {
            // Hook and reply are copied under the lock, which is released before the hook runs. A
            // hook that calls SetReply or Bodies would otherwise deadlock on the same mutex. As
            // the reply is already copied by then, a SetReply from the hook takes effect from the
            // next request.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bodies.push_back(req.body);
            hook = m_hook;
            strReply = m_strReply;
          }
          if (hook) hook();
          res.set_content(strReply, "application/json");
        });
      }) {}

void CFileListServer::SetReply(const std::string& strBody) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_strReply = strBody;
}

void CFileListServer::SetHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_hook = std::move(hook);
}

// A copy is returned because the server's thread may append to the list at any moment.
std::vector<std::string> CFileListServer::Bodies() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_bodies;
}

std::unique_ptr<CUiRecord> CUiRecord::IfLoaded(const fs::path& path) {
  // With RTLD_NOLOAD, dlopen loads nothing: it gives a handle only if the library is already in
  // the process, and adds a reference to it. That reference keeps the record readable until the
  // destructor gives it back.
  void* pHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (pHandle == nullptr) return nullptr;
  auto pfnRecord = reinterpret_cast<PFN_TESTUIRECORD>(dlsym(pHandle, TESTUI_RECORD_EXPORT));
  if (pfnRecord == nullptr) {
    dlclose(pHandle);
    return nullptr;
  }
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<CUiRecord>(new CUiRecord(pHandle, pfnRecord()));
}

CUiRecord::~CUiRecord() { dlclose(m_pHandle); }

std::vector<std::string> CUiRecord::ExportNames() const {
  std::vector<std::string> names;
  for (const TESTUI_CALL& call : Calls()) names.push_back(call.strExport);
  return names;
}

bool IsLoaded(const fs::path& path) {
  void* pHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  // The probe itself added a reference; without this dlclose, asking would keep the library
  // loaded.
  if (pHandle != nullptr) dlclose(pHandle);
  return pHandle != nullptr;
}

std::vector<GroupRow> NumberedGroups(int nCount) {
  std::vector<GroupRow> rows;
  for (int i = 1; i <= nCount; ++i) {
    rows.push_back({i, "G" + std::to_string(i), "Group " + std::to_string(i), 201});
  }
  return rows;
}

void LaunchTest::SetUp() {
  // An empty path would turn the copies below into paths outside the temporary folders, so setup
  // stops here.
  ASSERT_FALSE(m_root.Path().empty());
  ASSERT_FALSE(m_moduleDir.Path().empty());
  fs::copy_file(FR_PLUGIN_FILE, m_moduleDir.Path() / "libfaultrecord.so");
  fs::create_directories(m_root.Path() / "log");
  WriteFileText(m_root.Path() / "cfg" / "debug.ini", "[FAULTRECORD]\nDebugFlag=1\nDebugLevel=3\n");
  WriteSettings("");
}

void LaunchTest::TearDown() {
  // The object goes before the module, because its destructor is code inside that module and would
  // be unmapped after dlclose.
  DestroyPlugIn();
  if (m_pModule != nullptr) dlclose(m_pModule);
}

void LaunchTest::WriteSettings(const std::string& strGeneral, const std::string& strRest) {
  std::ostringstream text;
  // strGeneral continues the [General] section, so its lines must end with a newline; strRest has
  // to open a section of its own.
  text << "[General]\nIP=127.0.0.1\nPort=" << m_server.Port() << "\nTimeout=10\n" << strGeneral << strRest;
  WriteFileText(m_root.Path() / "cfg" / "FaultRecordSet.ini", text.str());
}

void LaunchTest::WriteGroups(const std::vector<GroupRow>& rows) {
  // The old file is removed first so that a second call replaces the groups instead of meeting the
  // earlier database.
  fs::remove(m_root.Path() / "data" / "KXMODEL.db");
  ASSERT_EQ("", MakeModelDatabase(m_root.Path() / "data" / "KXMODEL.db", rows));
}

fs::path LaunchTest::AddUiLibrary(const std::string& strName, const char* pszSource) {
  // A new file each time: a library the process has loaded must not be rewritten in place.
  fs::path path = m_moduleDir.Path() / strName;
  fs::remove(path);
  fs::copy_file(pszSource, path);
  return path;
}

void LaunchTest::CreatePlugIn() {
  // The module is opened once per test and survives DestroyPlugIn, so a second plug-in object
  // shares the module's state with the first.
  if (m_pModule == nullptr) {
    m_pModule = dlopen((m_moduleDir.Path() / "libfaultrecord.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, m_pModule) << dlerror();
  }
  auto pfnCreatePlugIn = reinterpret_cast<PFN_CREATEPLUGIN>(ModuleExport("CreatePlugIn"));
  ASSERT_NE(nullptr, pfnCreatePlugIn);
  m_pCore = pfnCreatePlugIn("launch test");
  ASSERT_NE(nullptr, m_pCore);
  // The cast is unchecked and relies on CreatePlugIn returning a CPlugFaultRecord.
  m_pPlug = static_cast<CPlugFaultRecord*>(m_pCore);
}

BOOL LaunchTest::Launch(int left, int top, int right, int bottom) {
  if (m_pCore == nullptr) CreatePlugIn();
  // A failed ASSERT in CreatePlugIn only leaves that function, so the pointer is tested again. The
  // -1 differs from both 0 and 1, which the tests expect from ShowPlugIn.
  if (m_pCore == nullptr) return -1;
  return m_pCore->ShowPlugIn(&m_parentWnd, left, top, right, bottom, 0, 0, 0);
}

BOOL LaunchTest::LaunchKeepingStderr(std::vector<std::string>& stderrLines) {
  CCapturedOutput stderrText;
  BOOL bShown = Launch();
  stderrLines = stderrText.Lines();
  return bShown;
}

void LaunchTest::DestroyPlugIn() {
  delete m_pCore;
  // Clearing both pointers makes the second call from TearDown harmless and lets the next Launch
  // create a new object.
  m_pCore = nullptr;
  m_pPlug = nullptr;
}

std::vector<std::string> LaunchTest::LogLines() const {
  std::istringstream text(ReadFileText(m_root.Path() / "log" / "FAULTRECORD" / "plugin_FR.log"));
  std::vector<std::string> lines;
  for (std::string strLine; std::getline(text, strLine);) lines.push_back(strLine);
  return lines;
}

bool LaunchTest::LogHas(const std::string& strText) const {
  for (const std::string& strLine : LogLines()) {
    if (strLine.find(strText) != std::string::npos) return true;
  }
  return false;
}

void* LaunchTest::ModuleExport(const char* pszName) const {
  return m_pModule == nullptr ? nullptr : dlsym(m_pModule, pszName);
}

}  // namespace frtest
