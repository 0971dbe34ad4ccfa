// Comparisons of long texts and lists of texts whose failure shows the first difference with a
// little context, not both whole values (a long reply's rows are megabytes).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>

namespace frtest {

// The bytes of strText around nAt, at most kContext on each side, with "..." where cut.
inline std::string AroundPosition(const std::string& strText, size_t nAt) {
  const size_t kContext = 40;
  const size_t nBegin = nAt > kContext ? nAt - kContext : 0;
  const size_t nEnd = std::min(strText.size(), nAt + kContext);
  return (nBegin > 0 ? "..." : "") + strText.substr(nBegin, nEnd - nBegin) + (nEnd < strText.size() ? "..." : "");
}

// Success when the texts are equal; else where they first differ, with the context of each.
inline ::testing::AssertionResult SameText(const std::string& strActual, const std::string& strExpected) {
  if (strActual == strExpected) return ::testing::AssertionSuccess();
  const auto mismatch = std::mismatch(strActual.begin(), strActual.end(), strExpected.begin(), strExpected.end());
  const size_t nAt = static_cast<size_t>(mismatch.first - strActual.begin());
  return ::testing::AssertionFailure() << "the texts (" << strActual.size() << " and " << strExpected.size()
                                       << " bytes) first differ at byte " << nAt << ":\n  actual:   \""
                                       << AroundPosition(strActual, nAt) << "\"\n  expected: \""
                                       << AroundPosition(strExpected, nAt) << "\"";
}

// Success when both lists hold the same texts in the same order; else the first element that
// differs, shown as SameText shows it, or the first element one list has and the other has not.
template <typename Texts>
::testing::AssertionResult SameTexts(const Texts& actual, const Texts& expected) {
  auto itActual = actual.begin();
  auto itExpected = expected.begin();
  for (size_t nIndex = 0;; ++nIndex, ++itActual, ++itExpected) {
    const bool bActualEnded = itActual == actual.end();
    const bool bExpectedEnded = itExpected == expected.end();
    if (bActualEnded && bExpectedEnded) return ::testing::AssertionSuccess();
    if (bActualEnded || bExpectedEnded) {
      return ::testing::AssertionFailure()
             << "the lists have " << std::distance(actual.begin(), actual.end()) << " and "
             << std::distance(expected.begin(), expected.end()) << " elements; element " << nIndex << " is \""
             << AroundPosition(bActualEnded ? *itExpected : *itActual, 0) << "\" in the "
             << (bActualEnded ? "expected" : "actual") << " list only";
    }
    const ::testing::AssertionResult same = SameText(*itActual, *itExpected);
    if (!same) return ::testing::AssertionFailure() << "element " << nIndex << ": " << same.message();
  }
}

}  // namespace frtest
