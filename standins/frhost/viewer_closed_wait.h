// The host's ear for the live viewer's Close: the user-interface library's optional hook,
// registered when the library offers it, wakes an eventfd that the host's wait watches.
#pragma once

class CViewerClosedWait {
 public:
  CViewerClosedWait();
  ~CViewerClosedWait();  // unregisters, before the library may go
  CViewerClosedWait(const CViewerClosedWait&) = delete;
  CViewerClosedWait& operator=(const CViewerClosedWait&) = delete;

  // Looks for the hook among the loaded libraries and registers; false when none offers it.
  bool Register();
  // The descriptor that becomes readable once the viewer has closed; -1 when there is none.
  int Descriptor() const { return m_fdClosed; }

 private:
  int m_fdClosed = -1;
  void* m_hLibrary = nullptr;  // the library that offers the hook, held until unregistered
  void* m_pfnSetHook = nullptr;
};
