// The harnesses' way of reporting a broken promise of the code under test: a crash the fuzzer keeps.
#pragma once
#include <cstdio>
#include <cstdlib>

#define FR_FUZZ_CHECK(condition)                                                         \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)
