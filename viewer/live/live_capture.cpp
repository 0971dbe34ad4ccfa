// The thread's current live inbox.
#include "viewer/live/live_capture.h"

namespace {

thread_local CallbackInbox* t_pInbox = nullptr;

}  // namespace

CLiveCapture::CLiveCapture(CallbackInbox& inbox) : m_pPrevious(t_pInbox) { t_pInbox = &inbox; }

CLiveCapture::~CLiveCapture() { t_pInbox = m_pPrevious; }

CallbackInbox* CLiveCapture::Current() { return t_pInbox; }
