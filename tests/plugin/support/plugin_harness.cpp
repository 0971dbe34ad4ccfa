// Test harness of the plug-in: temporary root, HTTP peers, module and recording library.
#include "tests/plugin/support/plugin_harness.h"

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/win_api.h"

namespace fs = std::filesystem;

namespace {

// Builds the surroundings a plug-in test needs: a temporary root with its settings files, an HTTP
// server with scripted replies, the module loaded from its shared library, and a library that
// records the calls made to it. Set-up steps that fail, such as this write, throw, so a test does
// not run on half-made surroundings. The server's handler and the test share the replies and the
// recorded requests under one mutex. The plug-in and the test hold separate handles on the
// recording library but see the same record.
void WriteFile(const fs::path& path, const std::string& strText) {
  if (!WriteFileText(path, strText)) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

CPluginRoot::CPluginRoot() : CTempRoot("frplug") {
  // Checked first, because with an empty path the folders and files below would be created
  // relative to the current directory.
  if (Path().empty()) throw std::runtime_error("mkdtemp failed");
  fs::create_directories(Path() / "log");
  WriteFile(Path() / "cfg" / "debug.ini", "[FAULTRECORD]\nDebugFlag=1\nDebugLevel=3\nMaxFileSize=10485760\n");
}

void CPluginRoot::PointAtServer(int nPort, int nTimeoutSeconds) {
  std::ostringstream ini;
  ini << "[General]\nIP=127.0.0.1\nPort=" << nPort << "\nTimeout=" << nTimeoutSeconds << "\n";
  WriteFile(Path() / "cfg" / "FaultRecordSet.ini", ini.str());
}

// Keeps only lines that start with a bracket and contain the marker; a missing file gives an empty
// list. In "[x] : Get" the marker is found at 2, and skipping its 4 characters leaves "Get".
std::vector<std::string> CPluginRoot::LogMessages() const {
  std::ifstream file(Path() / "log" / "FAULTRECORD" / "plugin_FR.log", std::ios::binary);
  std::vector<std::string> messages;
  std::string strLine;
  while (std::getline(file, strLine)) {
    // The file is read in binary mode, so a carriage return before the line feed is still there
    // and would spoil exact comparisons.
    if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
    size_t nPrefixEnd = strLine.find("] : ");
    if (strLine.size() > 0 && strLine[0] == '[' && nPrefixEnd != std::string::npos) {
      messages.push_back(strLine.substr(nPrefixEnd + 4));
    }
  }
  return messages;
}

CScriptedServer::CScriptedServer()
    : m_server([this](httplib::Server& server) {
        // The group captures the path without its leading slash, so the key looked up is the same
        // name that Reply stores. The request is recorded before the answer is set, so a client
        // that has its answer can count on finding the request in the list.
        server.Post(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
          std::lock_guard<std::mutex> lock(m_mutex);
          m_requests.push_back({req.method, req.path, req.get_header_value("Content-Type"), req.body});
          auto it = m_replies.find(req.matches[1]);
          res.set_content(it != m_replies.end() ? it->second : "{\"result\":200}", "application/json");
        });
      }) {
  if (m_server.Port() <= 0) throw std::runtime_error("cannot bind the scripted server");
}

void CScriptedServer::Reply(const std::string& strRequestName, const std::string& strBody) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_replies[strRequestName] = strBody;
}

// Returns a copy made under the lock, so the caller can walk it while the handler goes on adding.
std::vector<SERVER_REQUEST> CScriptedServer::Requests() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_requests;
}

std::string SharedLibraryPath(const char* pszFileName) { return std::string(FR_TEST_LIB_DIR) + "/" + pszFileName; }

const PLUGIN_MODULE& PluginModule() {
  // The first call loads the module and later calls reuse it; if loading throws, the next call
  // tries again. RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a test.
  static const PLUGIN_MODULE module = [] {
    PLUGIN_MODULE m;
    std::string strPath = SharedLibraryPath("libfaultrecord.so");
    m.pHandle = dlopen(strPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m.pHandle == nullptr) throw std::runtime_error(dlerror());
    m.pfnCreatePlugIn = reinterpret_cast<PFN_CREATEPLUGIN>(dlsym(m.pHandle, "CreatePlugIn"));
    m.pfnGetFRFileByGroupCode = reinterpret_cast<PFN_GETFRFILEBYGROUPCODE>(dlsym(m.pHandle, "GetFRFileByGroupCode"));
    m.pfnGetChannelInofByFileName = reinterpret_cast<PFN_GETCHANNELINOFBYFILENAME>(
        dlsym(m.pHandle, "GetChannelInofByFileName"));
    m.pfnGetFRFileDetail = reinterpret_cast<PFN_GETFRFILEDETAIL>(dlsym(m.pHandle, "GetFRFileDetail"));
    return m;
  }();
  return module;
}

PLUGIN_PTR NewPlugIn(const char* pszArg) { return PLUGIN_PTR(PluginModule().pfnCreatePlugIn(pszArg)); }

CRecordingUi::CRecordingUi(const char* pszFileName) : m_strPath(SharedLibraryPath(pszFileName)) {
  m_hLib = LoadLibraryA(m_strPath.c_str());
  if (m_hLib == nullptr) throw std::runtime_error("cannot load " + m_strPath);
  auto pfnRecord = reinterpret_cast<PFN_TESTUIRECORD>(GetProcAddress(m_hLib, TESTUI_RECORD_EXPORT));
  if (pfnRecord == nullptr) throw std::runtime_error("no record in " + m_strPath);
  // The record belongs to the library and may still hold calls from an earlier user if the library
  // stayed loaded, hence the reset that follows.
  m_pRecord = pfnRecord();
  *m_pRecord = TESTUI_RECORD{};
}

// The record is emptied before the release because it lives inside the library. If another handle
// keeps the library loaded, no old hook or context pointer stays behind.
CRecordingUi::~CRecordingUi() {
  *m_pRecord = TESTUI_RECORD{};
  FreeLibrary(m_hLib);
}

// Each call takes a further reference, which the receiver must release with FreeLibrary.
HMODULE CRecordingUi::NewHandle() const { return LoadLibraryA(m_strPath.c_str()); }

std::vector<std::string> ExportNames(const std::vector<TESTUI_CALL>& calls) {
  std::vector<std::string> names;
  for (const TESTUI_CALL& call : calls) names.push_back(call.strExport);
  return names;
}

// A size of zero gives true without reading the block.
bool IsAllZero(const void* pBlock, size_t nSize) {
  const unsigned char* p = static_cast<const unsigned char*>(pBlock);
  for (size_t i = 0; i < nSize; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}
