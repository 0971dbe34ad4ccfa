// The live dialogs of the library, one per parent window.
#pragma once
#include "viewer/live/live_dialog.h"

// Starts the dialog's server and prints its address on standard output; a dialog already
// shown in the same window is closed first. Failures go to standard error.
void ShowLiveDialog(const LiveDialogData& data, int nPort);

// Stops the window's dialog before returning; false when the window has none. A dialog that its
// page closed counts as the window's until this call.
bool CloseLiveDialog(HWND hParentWnd);
