// The module's load and unload notification: defined by the module, called by the platform.
#pragma once
#include "platform/win_types.h"

// dwReason is DLL_PROCESS_ATTACH at load, DLL_PROCESS_DETACH at unload. A module whose attach
// answers 0 is not to be used; the platform still calls the detach when it is unloaded.
extern "C" BOOL DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID lpReserved);
