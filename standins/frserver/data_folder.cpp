// The server's data folder and the checks that keep every request inside it.
#include "standins/frserver/data_folder.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "standins/comtrade/comtrade_reader.h"

namespace fs = std::filesystem;

CDataFolder::CDataFolder(const fs::path& root) {
  std::error_code ec;
  const fs::path canonical = fs::canonical(root, ec);
  if (!ec && fs::is_directory(canonical, ec)) m_root = canonical;
}

bool IsSafeName(const std::string& strName) {
  if (strName.empty() || strName.find("..") != std::string::npos) return false;
  for (char ch : strName) {
    if (ch == '/' || ch == '\\' || static_cast<unsigned char>(ch) < 0x20) return false;
  }
  return strName != ".";
}

static int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

std::string NameFromReply(const std::string& strName) {
  std::string strOut;
  for (size_t i = 0; i < strName.size(); ++i) {
    const bool bEscape = strName.compare(i, 2, "\\x") == 0 && i + 3 < strName.size() && HexDigit(strName[i + 2]) >= 0 &&
                         HexDigit(strName[i + 3]) >= 0;
    if (!bEscape) {
      strOut += strName[i];
      continue;
    }
    strOut += static_cast<char>(HexDigit(strName[i + 2]) * 16 + HexDigit(strName[i + 3]));
    i += 3;
  }
  return strOut;
}

bool CDataFolder::IsInside(const fs::path& path) const {
  std::error_code ec;
  const fs::path canonical = fs::canonical(path, ec);
  if (ec || !IsOpen()) return false;
  // Compare whole components, so that "/data2" is not taken to lie inside "/data".
  const auto mismatch = std::mismatch(m_root.begin(), m_root.end(), canonical.begin(), canonical.end());
  return mismatch.first == m_root.end() && mismatch.second != canonical.end();
}

bool CDataFolder::FindGroup(const std::string& strGroup, fs::path& groupPath) const {
  if (!IsOpen() || !IsSafeName(strGroup)) return false;
  const fs::path candidate = m_root / strGroup;
  std::error_code ec;
  if (!fs::is_directory(candidate, ec) || !IsInside(candidate)) return false;
  groupPath = candidate;
  return true;
}

namespace {

std::string LowerCase(std::string strText) {
  for (char& ch : strText) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return strText;
}

bool IsDataFileName(const std::string& strName) {
  return strName.size() > 4 && LowerCase(strName.substr(strName.size() - 4)) == ".dat";
}

}  // namespace

std::string StemKey(const std::string& strName) {
  // As fs::path::stem of a file name: all of ".", ".." and a name whose only dot leads it.
  const size_t nDot = strName.rfind('.');
  const bool bWhole = nDot == std::string::npos || nDot == 0 || strName == "..";
  return LowerCase(bWhole ? strName : strName.substr(0, nDot));
}

bool IsRecordingFileName(const std::string& strName) { return IsRecordingName(strName) || IsDataFileName(strName); }

std::vector<CFolderEntry> ListRecordingFiles(const fs::path& groupPath) {
  std::vector<CFolderEntry> entries;
  std::error_code ec;
  for (fs::directory_iterator it(groupPath, ec), end; !ec && it != end; it.increment(ec)) {
    std::string strName = it->path().filename().string();
    if (!IsRecordingFileName(strName)) continue;
    // The entry's type from the listing itself: no call per file.
    std::error_code ecType;
    CFolderEntry::EKind kind = CFolderEntry::kOther;
    if (it->is_symlink(ecType)) {
      kind = CFolderEntry::kLink;
    } else if (it->is_regular_file(ecType)) {
      kind = CFolderEntry::kFile;
    }
    entries.push_back({std::move(strName), kind});
  }
  return entries;
}

bool LookAtFile(const fs::path& groupPath, const std::string& strName, CFolderEntry& entry) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(groupPath / strName, ec);
  if (ec || !fs::exists(status)) return false;
  entry.strName = strName;
  entry.kind = fs::is_symlink(status)        ? CFolderEntry::kLink
               : fs::is_regular_file(status) ? CFolderEntry::kFile
                                             : CFolderEntry::kOther;
  return true;
}

std::vector<std::string> CDataFolder::ListRecordings(const fs::path& groupPath) const {
  return ChooseRecordings(groupPath, ListRecordingFiles(groupPath));
}

std::vector<std::string> CDataFolder::ChooseRecordings(const fs::path& groupPath,
                                                       const std::vector<CFolderEntry>& entries) const {
  struct CFound {
    const std::string* pName;
    std::string strStem;
    std::string strCanonical;  // empty when it cannot be resolved
  };
  std::vector<CFound> found;
  std::set<std::string> dataNames;  // lower case: FindDataFile takes a data file in any letter case
  std::error_code ec;
  // A plain file (no link) of a group inside the root is inside too, and is its own canonical
  // path: only links need resolving, which for 100,000 files would take seconds.
  const fs::path groupCanonical = fs::canonical(groupPath, ec);
  const bool bGroupInside = !ec && IsInside(groupPath);
  bool bLinks = false;
  for (const CFolderEntry& entry : entries) {
    const std::string& strName = entry.strName;
    if (IsDataFileName(strName)) dataNames.insert(LowerCase(strName));
    if (!IsRecordingName(strName)) continue;
    if (entry.kind == CFolderEntry::kFile) {
      if (bGroupInside) found.push_back({&strName, StemKey(strName), std::string()});
      continue;
    }
    const fs::path path = groupPath / strName;
    std::error_code ecType;
    if (entry.kind == CFolderEntry::kLink && fs::is_regular_file(path, ecType) && IsInside(path)) {
      std::error_code ecCanonical;
      const fs::path canonical = fs::canonical(path, ecCanonical);
      found.push_back({&strName, StemKey(strName), ecCanonical ? std::string() : canonical.string()});
      bLinks = true;
    }
  }
  // Only a link can be another name of a plain file.
  if (bLinks) {
    for (CFound& entry : found) {
      if (entry.strCanonical.empty()) entry.strCanonical = (groupCanonical / *entry.pName).string();
    }
  }
  // A .cfg without its data file, which a .cff of the same recording would stand in for. Looked
  // up in the one listing rather than by FindDataFile, which would list the folder once per file.
  auto lacksData = [&dataNames](const CFound& entry) {
    return !IsSingleFileName(*entry.pName) && !dataNames.count(entry.strStem + ".dat");
  };
  std::sort(found.begin(), found.end(), [](const CFound& a, const CFound& b) { return *a.pName < *b.pName; });
  // One recording is listed once: a stem in several letter cases or forms (.cfg and .cff), or one
  // file under two names (a link), keeps its first name in byte order that has its data.
  std::vector<std::string> names;
  std::set<std::string> stems, files;
  for (int nPass = 0; nPass < 2; ++nPass) {
    for (const CFound& entry : found) {
      if (nPass == 0 && lacksData(entry)) continue;
      const std::string& strFile = entry.strCanonical;
      if (stems.count(entry.strStem) || (!strFile.empty() && files.count(strFile))) continue;
      stems.insert(entry.strStem);
      if (!strFile.empty()) files.insert(strFile);
      names.push_back(*entry.pName);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool CDataFolder::FindRecording(const fs::path& groupPath, const std::string& strFile, fs::path& filePath) const {
  if (!IsSafeName(strFile) || !IsRecordingName(strFile)) return false;
  const fs::path candidate = groupPath / strFile;
  std::error_code ec;
  if (!fs::is_regular_file(candidate, ec) || !IsInside(candidate)) return false;
  filePath = candidate;
  return true;
}
