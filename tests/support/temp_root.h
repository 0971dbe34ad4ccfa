// Temporary folders of a test, removed with everything in them; a root among them stands as KXROOT.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "file_text.h"
#include "scoped_env.h"

// A fresh folder below the system's temp folder, named strPrefix and six random characters.
// Path() is empty when it could not be made.
class CTempFolder {
 public:
  explicit CTempFolder(const std::string& strPrefix = "frtest-") {
    std::string strTemplate = (std::filesystem::temp_directory_path() / (strPrefix + "XXXXXX")).string();
    if (mkdtemp(strTemplate.data()) != nullptr) m_path = strTemplate;
  }
  ~CTempFolder() {
    std::error_code ec;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
  }
  CTempFolder(const CTempFolder&) = delete;
  CTempFolder& operator=(const CTempFolder&) = delete;

  const std::filesystem::path& Path() const { return m_path; }
  // Writes the file at relative below the folder, with the folders it needs; true when whole.
  bool Write(const std::filesystem::path& relative, const std::string& strText) const {
    return WriteFileText(m_path / relative, strText);
  }

 private:
  std::filesystem::path m_path;
};

// A platform root: a temporary folder with cfg/, named by KXROOT for the object's life.
class CTempRoot : public CTempFolder {
 public:
  explicit CTempRoot(const std::string& strPrefix = "frroot-")
      : CTempFolder(strPrefix), m_kxroot("KXROOT", Path().string()) {
    std::error_code ec;
    if (!Path().empty()) std::filesystem::create_directories(Path() / "cfg", ec);
  }

  // Writes cfg/<strName> with exactly the bytes of strContent.
  bool WriteCfg(const std::string& strName, const std::string& strContent) const {
    return Write(std::filesystem::path("cfg") / strName, strContent);
  }

 private:
  CScopedEnv m_kxroot;
};
