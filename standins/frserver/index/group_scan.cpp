// Listing a group folder once for its recordings and their data files, or one stem of it again.
#include "standins/frserver/index/group_scan.h"

#include <algorithm>

#include "standins/comtrade/comtrade_reader.h"
#include "standins/frserver/index/index_record.h"

namespace fs = std::filesystem;

namespace {

// The data file FindDataFile would choose, among the files of the configuration's stem.
fs::path ChooseDataFile(const std::vector<CFolderEntry>& stemFiles, const fs::path& cfgName) {
  // Equal fits go to the smaller name, so the choice does not depend on the order of the listing.
  // A fit of 0 is never chosen, and an empty path means that there is no data file.
  fs::path best;
  int nBestFit = 0;
  for (const CFolderEntry& entry : stemFiles) {
    if (IsRecordingName(entry.strName)) continue;
    const fs::path name = entry.strName;
    const int nFit = DataFileFit(name, cfgName);
    if (nFit > nBestFit || (nFit == nBestFit && nFit > 0 && name < best)) {
      best = name;
      nBestFit = nFit;
    }
  }
  return best;
}

// The listed recordings of these names, their files stated.
CListed ListedFrom(const fs::path& groupPath, const std::vector<std::string>& names, const CGroupFiles& files) {
  CListed listed;
  for (const std::string& strName : names) {
    CListedFiles found;
    found.cfgPath = groupPath / strName;
    // The file may have vanished since it was listed; the recording is then left out rather than
    // shown without a state.
    if (!StatFile(found.cfgPath, found.state.nSize, found.state.nMtimeNs)) continue;
    found.bComplete = IsSingleFileName(strName);
    if (!found.bComplete) {
      // The data file comes from the kept entries, not from a new listing, so files must be up to
      // date before this is called.
      const fs::path dataName = ChooseDataFile(files.Stem(StemKey(strName)), strName);
      CFileState data;
      if (!dataName.empty() && StatFile(groupPath / dataName, data.nSize, data.nMtimeNs)) {
        found.bComplete = true;
        // One state stands for both files: 2000 bytes at time 10 and 50000 bytes at time 12 give
        // 52000 at 12. A data file that grows thus changes the recording's state.
        found.state.nSize += data.nSize;
        found.state.nMtimeNs = std::max(found.state.nMtimeNs, data.nMtimeNs);
      }
    }
    // The key is the shown name, while cfgPath keeps the name's own bytes for opening the file.
    listed.emplace(WellFormed(strName), std::move(found));
  }
  return listed;
}

bool IsLinkedConfiguration(const CFolderEntry& entry) {
  return entry.kind == CFolderEntry::kLink && IsRecordingName(entry.strName);
}

}  // namespace

void CGroupFiles::Add(CFolderEntry entry) {
  // The name is read here and for the stem key, so the entry is moved away only in the last step.
  if (IsLinkedConfiguration(entry)) ++m_nLinks;
  ++m_nFiles;
  m_byStem[StemKey(entry.strName)].push_back(std::move(entry));
}

// The kept entry is taken out first and the name looked at afresh, so a changed kind is counted
// right: when "a.cfg" turns from a file into a link, m_nFiles goes down and up again and m_nLinks
// rises by one.
std::string CGroupFiles::Update(const fs::path& groupPath, const std::string& strName, bool& bGone) {
  bGone = false;
  if (!IsRecordingFileName(strName)) return std::string();
  std::string strKey = StemKey(strName);
  // This creates an empty stem for a new key; the check at the end removes it again if nothing was
  // found, so no empty stems stay in the map.
  auto& stem = m_byStem[strKey];
  const auto it = std::find_if(stem.begin(), stem.end(), [&](const CFolderEntry& e) { return e.strName == strName; });
  if (it != stem.end()) {
    if (IsLinkedConfiguration(*it)) --m_nLinks;
    --m_nFiles;
    stem.erase(it);
    bGone = true;
  }
  CFolderEntry entry;
  if (LookAtFile(groupPath, strName, entry)) {
    if (IsLinkedConfiguration(entry)) ++m_nLinks;
    ++m_nFiles;
    stem.push_back(std::move(entry));
    bGone = false;
  }
  if (stem.empty()) m_byStem.erase(strKey);
  return strKey;
}

const std::vector<CFolderEntry>& CGroupFiles::Stem(const std::string& strKey) const {
  // Gives unknown keys something lasting to refer to. A reference to a kept stem is good only
  // until the files are next changed.
  static const std::vector<CFolderEntry> kNone;
  const auto it = m_byStem.find(strKey);
  return it == m_byStem.end() ? kNone : it->second;
}

CListed ScanGroup(const CDataFolder& folder, const fs::path& groupPath, CGroupFiles& files) {
  std::vector<CFolderEntry> entries = ListRecordingFiles(groupPath);
  // The names are chosen before the entries are moved into files, and files is filled before
  // ListedFrom looks for data files in it.
  const std::vector<std::string> names = folder.ChooseRecordings(groupPath, entries);
  files = CGroupFiles();
  for (CFolderEntry& entry : entries) files.Add(std::move(entry));
  return ListedFrom(groupPath, names, files);
}

CListed ScanStem(const CDataFolder& folder, const fs::path& groupPath, const CGroupFiles& files,
                 const std::string& strKey) {
  // Kept entries hold only names and kinds; sizes and times are read from disk again here.
  return ListedFrom(groupPath, folder.ChooseRecordings(groupPath, files.Stem(strKey)), files);
}

std::map<std::string, fs::path> ScanGroups(const CDataFolder& folder) {
  std::map<std::string, fs::path> groups;
  std::error_code ec;
  // A listing error ends the loop without an exception, and the groups found so far are answered.
  for (fs::directory_iterator it(folder.Root(), ec), end; !ec && it != end; it.increment(ec)) {
    fs::path groupPath;
    const std::string strName = it->path().filename().string();
    if (folder.FindGroup(strName, groupPath)) groups.emplace(WellFormed(strName), groupPath);
  }
  return groups;
}
