// A folder of its own for one test, removed with everything in it when the test ends.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>

class CTempFolder {
 public:
  CTempFolder() {
    std::string strTemplate = (std::filesystem::temp_directory_path() / "frtest-XXXXXX").string();
    if (mkdtemp(&strTemplate[0])) m_path = strTemplate;
  }
  ~CTempFolder() {
    std::error_code ec;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
  }
  CTempFolder(const CTempFolder&) = delete;
  CTempFolder& operator=(const CTempFolder&) = delete;

  const std::filesystem::path& Path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};
