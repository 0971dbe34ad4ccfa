// Draws the address secret from the kernel's random source.
#include "viewer/live/http/live_secret.h"

#include <sys/random.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace {

constexpr size_t kSecretBytes = 16;

// Fills the buffer completely or answers false; getrandom may return short or be interrupted.
bool FillRandom(uint8_t* pBuffer, size_t nSize) {
  size_t nDone = 0;
  while (nDone < nSize) {
    ssize_t nGot = getrandom(pBuffer + nDone, nSize - nDone, 0);
    if (nGot < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    nDone += static_cast<size_t>(nGot);
  }
  return true;
}

}  // namespace

std::string MakeLiveSecret() {
  uint8_t bytes[kSecretBytes];
  if (!FillRandom(bytes, sizeof bytes)) return "";
  static const char kHex[] = "0123456789abcdef";
  std::string strSecret;
  strSecret.reserve(2 * kSecretBytes);
  for (uint8_t byte : bytes) {
    strSecret += kHex[byte >> 4];
    strSecret += kHex[byte & 0x0f];
  }
  return strSecret;
}
