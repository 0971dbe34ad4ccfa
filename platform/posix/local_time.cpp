// GetLocalTime: the local wall-clock time with milliseconds (POSIX).
#include <time.h>

#include "platform/win_api.h"

// Takes seconds and milliseconds from one clock reading, so both belong to the same instant; a
// null pointer is ignored.
void GetLocalTime(SYSTEMTIME* lpSystemTime) {
  if (lpSystemTime == nullptr) return;
  struct timespec ts = {0, 0};
  clock_gettime(CLOCK_REALTIME, &ts);
  time_t tNow = ts.tv_sec;
  struct tm tmLocal = {};
  localtime_r(&tNow, &tmLocal);
  // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  lpSystemTime->wYear = static_cast<WORD>(tmLocal.tm_year + 1900);
  lpSystemTime->wMonth = static_cast<WORD>(tmLocal.tm_mon + 1);
  lpSystemTime->wDayOfWeek = static_cast<WORD>(tmLocal.tm_wday);
  lpSystemTime->wDay = static_cast<WORD>(tmLocal.tm_mday);
  lpSystemTime->wHour = static_cast<WORD>(tmLocal.tm_hour);
  lpSystemTime->wMinute = static_cast<WORD>(tmLocal.tm_min);
  lpSystemTime->wSecond = static_cast<WORD>(tmLocal.tm_sec);
  // Division truncates: 999999999 ns gives 999, never 1000.
  lpSystemTime->wMilliseconds = static_cast<WORD>(ts.tv_nsec / 1000000);
}
