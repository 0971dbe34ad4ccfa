// fr_known_recordings: writes the recordings with known details into a group folder.
#include <iostream>

#include "tests/recordings/known_recordings.h"

// Passes its single argument to WriteKnownRecordings and prints each file written as folder/name
// on standard output, ending with 2 for a wrong argument count, 1 for a failed write and 0
// otherwise.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "Usage: fr_known_recordings GROUP_DIR\n"
                 "Writes KNOWN_3RATE_60HZ.cfg/.dat, KNOWN_STAMPS.cff and KNOWN_100HZ.cfg/.dat into GROUP_DIR.\n";
    return 2;
  }
  std::vector<std::string> written;
  std::string strError;
  if (!WriteKnownRecordings(argv[1], written, strError)) {
    std::cerr << "fr_known_recordings: " << strError << "\n";
    return 1;
  }
  for (const std::string& strName : written) std::cout << argv[1] << "/" << strName << "\n";
  return 0;
}
