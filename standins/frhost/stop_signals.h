// The host's wait for SIGINT, SIGTERM or SIGHUP while it keeps the plug-in open.
#pragma once

// Blocks SIGINT, SIGTERM and SIGHUP in the calling thread, and so in every thread started after it
// (the user-interface library's among them), so that they stay pending until WaitForStopSignal.
// False when they cannot be blocked.
bool BlockStopSignals();

// Waits for one of them (one already pending returns at once), or until fdWoken (an eventfd, or
// -1 for none) becomes readable; the signal's number, or 0 when woken.
int WaitForStopSignal(int fdWoken);
