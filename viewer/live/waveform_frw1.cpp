// Turns the chart rows of UpdateChart into one FRW1 buffer: two passes over each row's text, no
// intermediate number vectors, since these rows reach millions of values; each row is given up
// once written, so that rows and buffer never stand whole side by side.
#include "viewer/live/waveform_frw1.h"

#include <malloc.h>

#include <cstring>
#include <vector>

#include "viewer/batch/chart_series.h"

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the FRW1 writer stores numbers in the machine's order, which must be little-endian"
#endif

namespace {

constexpr size_t kHeaderBytes = 16;
// From about 16 MB of rows on, the memory they leave free is given back to the system.
constexpr size_t kValuesWorthReturning = 2u * 1024 * 1024;

// How many values the row holds: one more than its commas, none for "".
uint32_t ValueCount(const std::string& strRow) {
  if (strRow.empty()) return 0;
  uint32_t nCount = 1;
  const char* p = strRow.data();
  const char* pEnd = p + strRow.size();
  while ((p = static_cast<const char*>(std::memchr(p, ',', static_cast<size_t>(pEnd - p)))) != nullptr) {
    ++nCount;
    ++p;
  }
  return nCount;
}

template <typename T>
char* Put(char* pOut, T value) {
  std::memcpy(pOut, &value, sizeof value);
  return pOut + sizeof value;
}

// Writes the row's values from pOut on; answers where the next row starts.
char* PutRowValues(const std::string& strRow, char* pOut) {
  if (strRow.empty()) return pOut;
  const char* p = strRow.data();
  const char* pEnd = p + strRow.size();
  for (;;) {
    const char* pComma = static_cast<const char*>(std::memchr(p, ',', static_cast<size_t>(pEnd - p)));
    const char* pStop = pComma != nullptr ? pComma : pEnd;
    pOut = Put(pOut, ParseValueText(p, pStop));
    if (pComma == nullptr) return pOut;
    p = pComma + 1;
  }
}

}  // namespace

std::string EncodeWaveformFrw1(std::list<std::string>&& chartRows, int32_t nInterval) {
  std::vector<uint32_t> counts;
  counts.reserve(chartRows.size());
  size_t nValues = 0;
  for (const std::string& strRow : chartRows) {
    counts.push_back(ValueCount(strRow));
    nValues += counts.back();
  }
  const size_t nTableEnd = kHeaderBytes + 4 * counts.size();
  const size_t nValuesStart = (nTableEnd + 7) / 8 * 8;
  std::string strOut(nValuesStart + 8 * nValues, '\0');
  char* pOut = &strOut[0];
  std::memcpy(pOut, "FRW1", 4);
  pOut = Put(pOut + 4, nInterval);
  pOut = Put(pOut, static_cast<uint32_t>(counts.size()));
  pOut = Put(pOut, uint32_t{0});
  for (uint32_t nCount : counts) pOut = Put(pOut, nCount);
  pOut = &strOut[0] + nValuesStart;
  while (!chartRows.empty()) {
    pOut = PutRowValues(chartRows.front(), pOut);
    chartRows.pop_front();
  }
  // The rows of a long recording leave hundreds of megabytes free in the allocator, which the
  // host process would keep from one drawing to the next.
  if (nValues >= kValuesWorthReturning) malloc_trim(0);
  return strOut;
}
