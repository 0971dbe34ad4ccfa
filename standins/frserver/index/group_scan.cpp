// Listing a group folder once for its recordings and their data files.
#include "standins/frserver/index/group_scan.h"

#include "standins/comtrade/comtrade_reader.h"
#include "standins/comtrade/text_fields.h"
#include "standins/frserver/index/index_record.h"

namespace fs = std::filesystem;

namespace {

std::string LowerStem(const fs::path& name) {
  std::string strStem = name.stem().string();
  for (char& ch : strStem) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return strStem;
}

// The data files of the folder by lower-case stem, from one listing.
std::multimap<std::string, fs::path> DataFilesByStem(const fs::path& groupPath) {
  std::multimap<std::string, fs::path> dataFiles;
  std::error_code ec;
  for (fs::directory_iterator it(groupPath, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path name = it->path().filename();
    if (EqualsNoCase(name.extension().string(), ".dat")) dataFiles.emplace(LowerStem(name), name);
  }
  return dataFiles;
}

// The data file FindDataFile would choose, from the listing.
fs::path ChooseDataFile(const std::multimap<std::string, fs::path>& dataFiles, const fs::path& cfgName) {
  fs::path best;
  int nBestFit = 0;
  const auto range = dataFiles.equal_range(LowerStem(cfgName));
  for (auto it = range.first; it != range.second; ++it) {
    const int nFit = DataFileFit(it->second, cfgName);
    if (nFit > nBestFit || (nFit == nBestFit && nFit > 0 && it->second < best)) {
      best = it->second;
      nBestFit = nFit;
    }
  }
  return best;
}

}  // namespace

std::map<std::string, CListedFiles> ScanGroup(const CDataFolder& folder, const fs::path& groupPath) {
  std::map<std::string, CListedFiles> listed;
  const std::vector<std::string> names = folder.ListRecordings(groupPath);
  const auto dataFiles = DataFilesByStem(groupPath);
  for (const std::string& strName : names) {
    CListedFiles files;
    files.cfgPath = groupPath / strName;
    if (!StatFile(files.cfgPath, files.state.nSize, files.state.nMtimeNs)) continue;
    files.bComplete = IsSingleFileName(strName);
    if (!files.bComplete) {
      const fs::path dataName = ChooseDataFile(dataFiles, strName);
      CFileState data;
      if (!dataName.empty() && StatFile(groupPath / dataName, data.nSize, data.nMtimeNs)) {
        files.bComplete = true;
        files.state.nSize += data.nSize;
        files.state.nMtimeNs = std::max(files.state.nMtimeNs, data.nMtimeNs);
      }
    }
    listed.emplace(WellFormed(strName), std::move(files));
  }
  return listed;
}

std::map<std::string, fs::path> ScanGroups(const CDataFolder& folder) {
  std::map<std::string, fs::path> groups;
  std::error_code ec;
  for (fs::directory_iterator it(folder.Root(), ec), end; !ec && it != end; it.increment(ec)) {
    fs::path groupPath;
    const std::string strName = it->path().filename().string();
    if (folder.FindGroup(strName, groupPath)) groups.emplace(WellFormed(strName), groupPath);
  }
  return groups;
}
