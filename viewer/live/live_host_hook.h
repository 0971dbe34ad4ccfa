// The host's callback for a live viewer closed by its page, kept until the library is unloaded.
#pragma once
#include "viewer/exports/viewer_closed_hook.h"

void RegisterViewerClosedHook(PFN_VIEWERCLOSED pfnClosed, void* pContext);

// Calls the host's callback, or keeps the window for one registered later.
void TellHostViewerClosed(HWND hParentWnd);

// The host closed the window itself: a Close kept for a later registration is no news any more.
void ForgetViewerClosed(HWND hParentWnd);
