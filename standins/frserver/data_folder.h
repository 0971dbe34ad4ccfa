// The server's data folder: one folder per recorder group, and no way out of it.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

// An entry of a group folder that may belong to a recording: a configuration or a data file.
struct CFolderEntry {
  enum EKind { kFile, kLink, kOther };  // a regular file, a symbolic link, anything else
  std::string strName;
  EKind kind = kOther;
};

// What makes files one recording's: their stem in lower case ("a" for "A.CFG" and "a.dat").
std::string StemKey(const std::string& strName);

// A configuration (.cfg, .cff) or data file (.dat) name, in any letter case.
bool IsRecordingFileName(const std::string& strName);
// The configurations and data files of a group folder, from one listing.
std::vector<CFolderEntry> ListRecordingFiles(const std::filesystem::path& groupPath);
// One file of a group folder as that listing would give it; false when it is not there.
bool LookAtFile(const std::filesystem::path& groupPath, const std::string& strName, CFolderEntry& entry);

class CDataFolder {
 public:
  // Answers false from IsOpen when the folder does not exist.
  explicit CDataFolder(const std::filesystem::path& root);

  bool IsOpen() const { return !m_root.empty(); }
  const std::filesystem::path& Root() const { return m_root; }

  // The folder of a group; false when the name is unsafe or no such folder lies below the root.
  bool FindGroup(const std::string& strGroup, std::filesystem::path& groupPath) const;

  // The recording names of a group folder (.cfg and .cff files), in byte order, each recording
  // once (see the .cpp for which name stands for a recording that has several).
  std::vector<std::string> ListRecordings(const std::filesystem::path& groupPath) const;
  // The same from entries of the folder: all of them, or all that share a stem in any letter case
  // when no configuration among them is a link (a link may stand for a file of another stem).
  std::vector<std::string> ChooseRecordings(const std::filesystem::path& groupPath,
                                            const std::vector<CFolderEntry>& entries) const;

  // A recording of a group; false when the name is unsafe, names no recording, or leads out.
  bool FindRecording(const std::filesystem::path& groupPath, const std::string& strFile,
                     std::filesystem::path& filePath) const;

  // True when the path, with every link resolved, exists below the root.
  bool IsInside(const std::filesystem::path& path) const;

 private:
  std::filesystem::path m_root;  // canonical
};

// A name usable as one path component: not empty, no separator, no "..", no control character.
bool IsSafeName(const std::string& strName);

// The name a request means: the text "\xNN", which replies write for a byte of a name that is
// not UTF-8, stands for that byte again. No name that is served holds a backslash of its own.
std::string NameFromReply(const std::string& strName);
