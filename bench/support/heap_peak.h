// The heap of this process counted by a replaced operator new and delete (heap_peak.cpp, linked
// into the program), and the peak of one piece of work above the level it starts from.
#pragma once

#include <cstddef>
#include <functional>

namespace frbench {

// Bytes that operator new has handed out and operator delete not yet taken back.
size_t HeapInUse();

// The peak heap above the level at run's start. release runs first and is not counted: it drops
// what an earlier run left behind, which run would otherwise free first and so hide its own peak.
size_t PeakHeapOf(const std::function<void()>& release, const std::function<void()>& run);

}  // namespace frbench
