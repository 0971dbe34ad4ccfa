// The calling thread's last-error code, as the POSIX layer's Windows calls set it.
#pragma once
#include "platform/win_types.h"

// Windows error codes the layer answers with.
enum : DWORD {
  FR_ERROR_INVALID_HANDLE = 6,
  FR_ERROR_INVALID_PARAMETER = 87,
  FR_ERROR_INSUFFICIENT_BUFFER = 122,
  FR_ERROR_MOD_NOT_FOUND = 126,
  FR_ERROR_PROC_NOT_FOUND = 127,
  FR_ERROR_BAD_EXE_FORMAT = 193,
};

void FrSetLastError(DWORD dwError);
