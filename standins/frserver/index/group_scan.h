// A group folder's recordings as the list shows them, each with its files and their state.
#pragma once
#include <filesystem>
#include <map>
#include <string>

#include "standins/frserver/data_folder.h"
#include "standins/frserver/index/index_store.h"

struct CListedFiles {
  std::filesystem::path cfgPath;  // the .cfg or .cff the name stands for
  bool bComplete = false;         // a .cff, or a .cfg with its data file
  CFileState state;               // both files together: sizes summed, the latest time
};

// By shown name; the names are those CDataFolder::ListRecordings gives. A recording whose files
// vanish while it is looked at is left out.
std::map<std::string, CListedFiles> ScanGroup(const CDataFolder& folder, const std::filesystem::path& groupPath);

// The group folders below the root, by shown name.
std::map<std::string, std::filesystem::path> ScanGroups(const CDataFolder& folder);
