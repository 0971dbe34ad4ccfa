// A throw-away platform root for one test: a fresh folder with cfg/, named by KXROOT.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class CTempRoot {
 public:
  CTempRoot() {
    std::string strTemplate = (std::filesystem::temp_directory_path() / "frroot-XXXXXX").string();
    if (mkdtemp(strTemplate.data()) != nullptr) m_path = strTemplate;
    std::filesystem::create_directories(m_path / "cfg");
    setenv("KXROOT", m_path.c_str(), 1);
  }
  ~CTempRoot() {
    unsetenv("KXROOT");
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  CTempRoot(const CTempRoot&) = delete;
  CTempRoot& operator=(const CTempRoot&) = delete;

  const std::filesystem::path& Path() const { return m_path; }

  // Writes cfg/<strName> with exactly the bytes of strContent.
  void WriteCfg(const std::string& strName, const std::string& strContent) const {
    std::ofstream file(m_path / "cfg" / strName, std::ios::binary | std::ios::trunc);
    file.write(strContent.data(), static_cast<std::streamsize>(strContent.size()));
  }

 private:
  std::filesystem::path m_path;
};
