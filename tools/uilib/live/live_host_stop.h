// How the page's Close reaches the host: the library asks its own process to stop.
#pragma once

// Sends SIGTERM to this process (not to the calling thread), so that a host waiting for it,
// e.g. with sigwait, sees it whichever thread blocks it.
void AskHostToStop();
