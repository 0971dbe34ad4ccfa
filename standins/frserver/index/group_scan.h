// A group folder's recordings as the list shows them, each with its files and their state: from a
// listing of the whole folder, or of one stem from the files the writer keeps of it.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "standins/frserver/data_folder.h"
#include "standins/frserver/index/index_store.h"

struct CListedFiles {
  std::filesystem::path cfgPath;  // the .cfg or .cff the name stands for
  bool bComplete = false;         // a .cff, or a .cfg with its data file
  CFileState state;               // both files together: sizes summed, the latest time
};
using CListed = std::map<std::string, CListedFiles>;  // by shown name

// A group folder's configurations and data files by stem key, as last listed and since kept
// current one name at a time.
class CGroupFiles {
 public:
  // Looks at one name of the folder again: there (of which kind) or gone. Answers its stem key,
  // empty when the name can be no recording's; bGone when it was kept and is there no more.
  std::string Update(const std::filesystem::path& groupPath, const std::string& strName, bool& bGone);
  // A configuration that is a link may stand for a file of another stem: only the whole folder tells.
  bool HasLinks() const { return m_nLinks > 0; }
  size_t Count() const { return m_nFiles; }
  const std::vector<CFolderEntry>& Stem(const std::string& strKey) const;

 private:
  friend CListed ScanGroup(const CDataFolder& folder, const std::filesystem::path& groupPath, CGroupFiles& files);
  void Add(CFolderEntry entry);
  std::map<std::string, std::vector<CFolderEntry>> m_byStem;
  size_t m_nLinks = 0, m_nFiles = 0;
};

// By shown name; the names are those CDataFolder::ListRecordings gives, and files holds the folder
// as listed. A recording whose files vanish while it is looked at is left out.
CListed ScanGroup(const CDataFolder& folder, const std::filesystem::path& groupPath, CGroupFiles& files);

// The recording (none or one) of one stem, from the kept files; the same as ScanGroup gives for it
// while no configuration is a link.
CListed ScanStem(const CDataFolder& folder, const std::filesystem::path& groupPath, const CGroupFiles& files,
                 const std::string& strKey);

// The group folders below the root, by shown name.
std::map<std::string, std::filesystem::path> ScanGroups(const CDataFolder& folder);
