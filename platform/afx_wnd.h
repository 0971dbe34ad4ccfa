// The window framework's window class, as far as the module touches it: a handle and a virtual destructor.
#pragma once
#include "platform/win_types.h"

class CWnd {
 public:
  CWnd() = default;
  explicit CWnd(HWND hWnd) : m_hWnd(hWnd) {}
  virtual ~CWnd() = default;

  HWND GetSafeHwnd() const { return m_hWnd; }

  HWND m_hWnd = nullptr;
};
