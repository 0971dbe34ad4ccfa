// Where the update callbacks go while a live dialog's worker runs a query: they arrive nested
// inside the query, on the worker's thread, so the thread names the inbox.
#pragma once
#include "viewer/exports/ui_session.h"

class CLiveCapture {
 public:
  explicit CLiveCapture(CallbackInbox& inbox);  // the calling thread's callbacks go to inbox
  ~CLiveCapture();                              // ... until this
  CLiveCapture(const CLiveCapture&) = delete;
  CLiveCapture& operator=(const CLiveCapture&) = delete;

  // The inbox of the query running on this thread; null outside a live query.
  static CallbackInbox* Current();

 private:
  CallbackInbox* m_pPrevious;
};
