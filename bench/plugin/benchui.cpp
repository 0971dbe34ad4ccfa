// A user-interface library for the benchmark: UpdateChart takes its copy of the rows and drops it.
#include <cstdint>
#include <list>
#include <string>

#include "platform/win_types.h"

extern "C" __attribute__((visibility("default"))) void UpdateChart(std::list<std::string> chartRows,
                                                                   int32_t /*interval*/, HWND /*hParentWnd*/) {
  chartRows.clear();
}
