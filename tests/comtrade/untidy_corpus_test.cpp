// The hand-written untidy recordings stay seeds of the reader's fuzz target, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "standins/comtrade/comtrade_reader.h"

namespace fs = std::filesystem;

namespace {

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The fuzz target's input for a recording: a .cff as it is, a .cfg, a zero byte and its data.
std::string FuzzInput(const fs::path& path) {
  if (IsSingleFileName(path.filename().string())) return Bytes(path);
  const fs::path datPath = FindDataFile(path);
  return Bytes(path) + '\0' + (datPath.empty() ? std::string() : Bytes(datPath));
}

TEST(UntidyCorpus, EveryUntidyFixtureIsASeedOfTheFuzzTarget) {
  int nRecordings = 0;
  for (const auto& entry : fs::directory_iterator(std::string(FR_COMTRADE_DATA) + "/untidy")) {
    const std::string strName = entry.path().filename().string();
    if (!IsRecordingName(strName)) continue;
    ++nRecordings;
    const fs::path seed = fs::path(FR_FUZZ_CORPUS) / ("untidy_" + strName);
    ASSERT_TRUE(fs::exists(seed)) << seed;
    EXPECT_EQ(Bytes(seed), FuzzInput(entry.path())) << strName;
  }
  EXPECT_GT(nRecordings, 0);
}

}  // namespace
