// GetLastError: one code per thread, set by the POSIX layer's Windows calls.
#include "platform/posix/last_error.h"

#include "platform/win_api.h"

namespace {
thread_local DWORD t_dwLastError = 0;
}

void FrSetLastError(DWORD dwError) { t_dwLastError = dwError; }

DWORD GetLastError() { return t_dwLastError; }
