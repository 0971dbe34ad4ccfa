// The host's plug-in base class: the window class followed by eleven interface operations in slot order.
#pragma once
#include <string>

#include "platform/afx_wnd.h"

// The 284 bytes of arguments of interface operation 8, passed by value.
struct QP_HOST_ARGS_284 {
  unsigned char bytes[284];
};

class CQPPlugInCore : public CWnd {
 public:
  CQPPlugInCore() = default;
  ~CQPPlugInCore() override = default;

  // 1: opens the plug-in in the host window pParentWnd at the rectangle given.
  virtual BOOL ShowPlugIn(CWnd* pParentWnd, int left, int top, int right, int bottom, DWORD reserved1, DWORD reserved2,
                          DWORD reserved3) = 0;
  virtual int HostOperation2(DWORD w1, DWORD w2, DWORD w3, DWORD w4) = 0;
  virtual void HostOperation3(DWORD w1, DWORD w2, DWORD w3, DWORD w4, DWORD w5) = 0;
  virtual int HostOperation4(DWORD w1, DWORD w2) = 0;
  // 5: a block the host may use; the same pointer on every call.
  virtual void* GetHostBlock() = 0;
  virtual int HostOperation6() = 0;
  virtual int HostOperation7(DWORD /*w1*/) { return 0; }
  virtual int HostOperation8(QP_HOST_ARGS_284 /*args*/) { return 0; }
  virtual int HostOperation9() { return 0; }
  virtual void HostOperation10(DWORD /*w1*/, DWORD /*w2*/) {}
  virtual std::string HostOperation11() = 0;
};

// The module's factory, exported by name with C linkage.
extern "C" typedef CQPPlugInCore* (*PFN_CREATEPLUGIN)(const char* pszArg);
