// The plug-in object: construction, destruction, the plain interface operations and the log writer.
#include "plugin/faultrecordplug.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "debuglog/debug_log.h"
#include "plugin/ui_exports.h"

namespace {

// Destruction step 1: CloseDialog if the library exports it, then the release, once.
void CloseUILibrary(CPlugFaultRecord& plug) {
  CloseUIDialog(plug.m_hUILib, plug.m_hParentWnd);
  FreeLibrary(plug.m_hUILib);
  plug.m_hUILib = nullptr;
}

// Destruction steps 2 and 3.
void ReleaseLogAndHostBlock(CPlugFaultRecord& plug) {
  if (plug.m_pLog != nullptr) {
    delete plug.m_pLog;
    plug.m_pLog = nullptr;
  }
  if (plug.m_pHostBlock != nullptr) {
    std::free(plug.m_pHostBlock);
    plug.m_pHostBlock = nullptr;
  }
}

}  // namespace

CPlugFaultRecord::CPlugFaultRecord(const char* pszArg) {
  // The members up to m_strSpare are built by now, in declaration order.
  try {
    m_pLog = new (std::nothrow) CDebugLog("FAULTRECORD", "plugin_FR.log");
  } catch (...) {
    m_pLog = nullptr;
  }
  m_nHostBlockSize = 60;
  m_pHostBlock = std::malloc(static_cast<size_t>(m_nHostBlockSize));
  if (m_pHostBlock != nullptr) std::memset(m_pHostBlock, 0, static_cast<size_t>(m_nHostBlockSize));
  try {
    m_strPlugInArg = pszArg;
  } catch (...) {
    ReleaseLogAndHostBlock(*this);
    throw;
  }
  std::memset(m_chUILibrary, 0, sizeof m_chUILibrary);
}

CPlugFaultRecord::~CPlugFaultRecord() {
  if (m_hUILib != nullptr) CloseUILibrary(*this);
  ReleaseLogAndHostBlock(*this);
}

int CPlugFaultRecord::HostOperation2(DWORD, DWORD, DWORD, DWORD) { return 1; }

void CPlugFaultRecord::HostOperation3(DWORD, DWORD, DWORD, DWORD, DWORD) {}

int CPlugFaultRecord::HostOperation4(DWORD, DWORD) { return 1; }

void* CPlugFaultRecord::GetHostBlock() { return m_pHostBlock; }

int CPlugFaultRecord::HostOperation6() { return 2; }

std::string CPlugFaultRecord::HostOperation11() { return std::string(); }

// CDebugLog takes its arguments only as "...": the text is formatted here and written as "%s",
// which gives the same line (WriteLog cuts it at its own bound).
void CPlugFaultRecord::Log(const char* pszFormat, ...) {
  if (m_pLog == nullptr) return;
  va_list args;
  va_start(args, pszFormat);
  va_list argsAgain;
  va_copy(argsAgain, args);
  int nLength = std::vsnprintf(nullptr, 0, pszFormat, args);
  va_end(args);
  try {
    if (nLength >= 0) {
      std::string strText(static_cast<size_t>(nLength) + 1, '\0');
      std::vsnprintf(&strText[0], strText.size(), pszFormat, argsAgain);
      strText.resize(static_cast<size_t>(nLength));
      m_pLog->WriteLog("%s", strText.c_str());
    }
  } catch (...) {
    // A message that cannot be formatted is lost; the caller goes on.
  }
  va_end(argsAgain);
}
