// The counting operator new and delete, and the peak of one piece of work.
#include "bench/support/heap_peak.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> g_nHeapNow{0};
std::atomic<size_t> g_nHeapPeak{0};

void CountAllocation(void* p) {
  const size_t nNow = g_nHeapNow += malloc_usable_size(p);
  size_t nPeak = g_nHeapPeak.load();
  while (nNow > nPeak && !g_nHeapPeak.compare_exchange_weak(nPeak, nNow)) {
  }
}

}  // namespace

namespace frbench {

size_t HeapInUse() { return g_nHeapNow.load(); }

size_t PeakHeapOf(const std::function<void()>& release, const std::function<void()>& run) {
  release();
  const size_t nStart = g_nHeapNow.load();
  g_nHeapPeak = nStart;
  run();
  return g_nHeapPeak.load() - nStart;
}

}  // namespace frbench

void* operator new(size_t nSize) {
  void* p = std::malloc(nSize ? nSize : 1);
  if (p == nullptr) throw std::bad_alloc();
  CountAllocation(p);
  return p;
}
void* operator new[](size_t nSize) { return operator new(nSize); }
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  g_nHeapNow -= malloc_usable_size(p);
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }
