// Marks the few functions a module exports by name; everything else stays hidden.
#pragma once

#ifdef _WIN32
#define FR_EXPORT __declspec(dllexport)
#else
#define FR_EXPORT __attribute__((visibility("default")))
#endif
