// The date and time texts of the log: "2024-03-09" and "09:05:07:0042".
#include <cstdio>
#include <cstring>

#include "debuglog/debug_log.h"
#include "platform/win_api.h"

namespace {

// Characters that snprintf put into a buffer of nSize bytes.
int StoredLength(int nFormatted, int nSize) {
  if (nFormatted < 0) return 0;
  return nFormatted < nSize ? nFormatted : nSize - 1;
}

}  // namespace

int FormatDate(char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  std::memset(buffer, 0, static_cast<size_t>(size));
  SYSTEMTIME st;
  GetLocalTime(&st);
  int n = std::snprintf(buffer, static_cast<size_t>(size), "%4d-%02d-%02d", st.wYear, st.wMonth, st.wDay);
  return StoredLength(n, size);
}

int FormatTime(char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  std::memset(buffer, 0, static_cast<size_t>(size));
  SYSTEMTIME st;
  GetLocalTime(&st);
  int n = std::snprintf(buffer, static_cast<size_t>(size), "%02d:%02d:%02d:%04d", st.wHour, st.wMinute, st.wSecond,
                        st.wMilliseconds);
  return StoredLength(n, size);
}
