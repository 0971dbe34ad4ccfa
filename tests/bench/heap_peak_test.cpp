// The peak heap of one piece of work, against allocations of known sizes.
#include <gtest/gtest.h>

#include <memory>

#include "bench/support/heap_peak.h"

namespace {

const size_t kMiB = 1024 * 1024;
const size_t kSlack = 64 * 1024;  // what malloc may round a block up to

char* volatile g_pSeen = nullptr;

// The block escapes through a volatile, so the compiler cannot leave out its new and delete.
std::unique_ptr<char[]> Allocate(size_t nBytes) {
  std::unique_ptr<char[]> p(new char[nBytes]);
  g_pSeen = p.get();
  return p;
}

void ExpectAbout(size_t nPeak, size_t nBytes) {
  EXPECT_GE(nPeak, nBytes);
  EXPECT_LE(nPeak, nBytes + kSlack);
}

TEST(HeapPeak, CountsWhatIsAllocatedAndHeld) {
  for (size_t nBytes : {size_t{4096}, kMiB, 10 * kMiB}) {
    SCOPED_TRACE(nBytes);
    std::unique_ptr<char[]> kept;
    ExpectAbout(frbench::PeakHeapOf([] {}, [&] { kept = Allocate(nBytes); }), nBytes);
  }
}

TEST(HeapPeak, IsTheHighestLevelNotTheLast) {
  const size_t nPeak = frbench::PeakHeapOf([] {},
                                           [] {
                                             auto big = Allocate(6 * kMiB);
                                             big.reset();
                                             auto small = Allocate(kMiB);
                                           });
  ExpectAbout(nPeak, 6 * kMiB);
  EXPECT_LE(frbench::PeakHeapOf([] {}, [] {}), kSlack);
}

// A query whose first act frees the rows the one before left: counted from before that free,
// its 3 MiB would vanish under the 8 MiB freed; the release drops them before the count starts.
TEST(HeapPeak, StartsAfterTheEarlierRowsAreGone) {
  std::unique_ptr<char[]> rows = Allocate(8 * kMiB);
  const auto query = [&rows] {
    rows.reset();
    rows = Allocate(3 * kMiB);
  };
  ExpectAbout(frbench::PeakHeapOf([&rows] { rows.reset(); }, query), 3 * kMiB);
  EXPECT_LE(frbench::PeakHeapOf([] {}, query), kSlack) << "the count that starts while the rows are held";
}

TEST(HeapPeak, HeapInUseFollowsNewAndDelete) {
  const size_t nBefore = frbench::HeapInUse();
  auto p = Allocate(2 * kMiB);
  EXPECT_GE(frbench::HeapInUse() - nBefore, 2 * kMiB);
  p.reset();
  EXPECT_LE(frbench::HeapInUse() - nBefore, kSlack);
}

}  // namespace
