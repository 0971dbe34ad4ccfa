// The stand-in library's optional exports for its host. A host that wants to hear that the operator
// closed the live viewer (the page's Close) looks up the optional export below with dlsym, once
// the plug-in has shown its dialog, and registers a callback. The library never signals its
// process: a host that registers nothing is not told, and its dialog is simply closed.
#pragma once
#include "platform/win_types.h"

extern "C" {
// Runs on a thread of the library, after the dialog's session has ended (its server stopped and
// its last query returned); it must not call into the library. pContext is the host's own.
typedef void (*PFN_VIEWERCLOSED)(HWND hParentWnd, void* pContext);
// Registers the callback (null: none) once the calls of the former one under way have returned,
// so that the host may free its context then. A Close that came before the registration is told
// at once.
typedef void (*PFN_SETVIEWERCLOSEDHOOK)(PFN_VIEWERCLOSED pfnClosed, void* pContext);
}

// The export's name.
#define FRUI_SET_VIEWER_CLOSED_HOOK "SetViewerClosedHook"

extern "C" {
// What the last batch browse in the window read from the server: 1 something (a file list,
// channels or a waveform), 0 nothing at all, -1 no batch browse there that could ask the server
// (the live viewer's window, or a dialog without recorder groups).
typedef int (*PFN_BROWSEREADSOMETHING)(HWND hParentWnd);
}

// The export's name.
#define FRUI_BROWSE_READ_SOMETHING "BrowseReadSomething"
