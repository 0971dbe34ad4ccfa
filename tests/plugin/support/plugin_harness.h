// Test harness of the plug-in: temporary KXROOT, loopback peers, module, recording library.
#pragma once
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/qp_plugin_core.h"
#include "platform/ui_contract.h"
#include "plugin/faultrecordplug.h"
#include "support/loopback_port.h"
#include "support/loopback_server.h"
#include "support/temp_root.h"
#include "tests/plugin/testui/testui_record.h"

// A platform root with cfg/debug.ini (logging on at level 3) and a log folder; KXROOT points at
// it for the object's life.
class CPluginRoot : public CTempRoot {
 public:
  CPluginRoot();

  // Writes cfg/FaultRecordSet.ini naming the server at 127.0.0.1:nPort.
  void PointAtServer(int nPort, int nTimeoutSeconds = 10);
  // The texts of the log lines written so far, without their "[time] : " prefix, in order.
  std::vector<std::string> LogMessages() const;
};

// One request the scripted server received.
struct SERVER_REQUEST {
  std::string strMethod;
  std::string strPath;
  std::string strContentType;
  std::string strBody;
};

// An HTTP server on 127.0.0.1 that answers each request name with a scripted body and records
// every request.
class CScriptedServer {
 public:
  CScriptedServer();
  CScriptedServer(const CScriptedServer&) = delete;
  CScriptedServer& operator=(const CScriptedServer&) = delete;

  int Port() const { return m_server.Port(); }
  // The body that "/"+strRequestName is answered with (default {"result":200}).
  void Reply(const std::string& strRequestName, const std::string& strBody);
  std::vector<SERVER_REQUEST> Requests();

 private:
  std::mutex m_mutex;
  std::map<std::string, std::string> m_replies;
  std::vector<SERVER_REQUEST> m_requests;
  CLoopbackServer m_server;  // last: stopped before the state its handler uses goes
};

// A port on 127.0.0.1 where no HTTP server runs. Listening, it accepts connections and never
// answers, so the client runs into its time-out; not listening, it refuses every connection.
// Throws when no port could be had.
class CBarePort : public CLoopbackPort {
 public:
  explicit CBarePort(bool bListen) : CLoopbackPort(bListen) {
    if (Port() <= 0) throw std::runtime_error("no loopback port");
  }
};

// The real libfaultrecord.so, loaded once for the test program, and its four exports.
struct PLUGIN_MODULE {
  void* pHandle = nullptr;
  PFN_CREATEPLUGIN pfnCreatePlugIn = nullptr;
  PFN_GETFRFILEBYGROUPCODE pfnGetFRFileByGroupCode = nullptr;
  PFN_GETCHANNELINOFBYFILENAME pfnGetChannelInofByFileName = nullptr;
  PFN_GETFRFILEDETAIL pfnGetFRFileDetail = nullptr;
};
const PLUGIN_MODULE& PluginModule();

// Path of a file in the shared library folder of the build.
std::string SharedLibraryPath(const char* pszFileName);

// A plug-in object made by the module's CreatePlugIn; deleting it is the host's part.
struct PLUGIN_DELETER {
  void operator()(CQPPlugInCore* pCore) const { delete pCore; }
};
typedef std::unique_ptr<CQPPlugInCore, PLUGIN_DELETER> PLUGIN_PTR;
PLUGIN_PTR NewPlugIn(const char* pszArg = "");
inline CPlugFaultRecord* AsFaultRecord(const PLUGIN_PTR& plugin) {
  return static_cast<CPlugFaultRecord*>(plugin.get());
}

// The recording user-interface library: a handle of the test's own (so the record outlives the
// plug-in's release) and its record, emptied at construction.
class CRecordingUi {
 public:
  explicit CRecordingUi(const char* pszFileName = "testui.dll");
  ~CRecordingUi();
  CRecordingUi(const CRecordingUi&) = delete;
  CRecordingUi& operator=(const CRecordingUi&) = delete;

  // A further handle on the library, for a plug-in's m_hUILib (which the plug-in releases).
  HMODULE NewHandle() const;
  const std::vector<TESTUI_CALL>& Calls() const { return m_pRecord->calls; }
  TESTUI_RECORD& Record() { return *m_pRecord; }

 private:
  std::string m_strPath;
  HMODULE m_hLib = nullptr;
  TESTUI_RECORD* m_pRecord = nullptr;
};

// The names of the exports in a list of recorded calls, in order.
std::vector<std::string> ExportNames(const std::vector<TESTUI_CALL>& calls);

// A fake host window handle, to follow through the callbacks.
inline HWND TestParentWnd() { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x5A5A10)); }

// True when every byte of the block is zero.
bool IsAllZero(const void* pBlock, size_t nSize);
