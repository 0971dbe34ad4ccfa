// The payload of message i of the child writer: its length and letter tell whether it came whole.
#pragma once
#include <string>

// Every fifth payload is longer than a stream buffer, so an unlocked writer would be split.
inline std::string ChildPayload(int i) {
  size_t nLength = (i % 5 == 4) ? 4300 : 40 + static_cast<size_t>((i * 7) % 60);
  return std::string(nLength, static_cast<char>('a' + i % 26));
}
