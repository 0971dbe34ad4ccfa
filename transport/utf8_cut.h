// Cutting a UTF-8 text at a byte bound without leaving part of a character behind.
#pragma once
#include <cstddef>

// The number of bytes of the zero-terminated pszText to keep within nMax bytes: nMax, or less when
// byte nMax is inside a character that began before it. Bytes that form no valid character are
// kept as bytes.
size_t Utf8PrefixLength(const char* pszText, size_t nMax);
