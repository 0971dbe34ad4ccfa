// Whole files as text: read in one go, written in one go with the folders they need.
#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// The bytes of the file, empty when it cannot be read.
inline std::string ReadFileText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Replaces the file with exactly the bytes of strText, making its folders first; true when all
// of them were written.
inline bool WriteFileText(const std::filesystem::path& path, const std::string& strText) {
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(strText.data(), static_cast<std::streamsize>(strText.size()));
  file.close();
  return !file.fail();
}
