// The line data of the data folder's lines.ini: one section per line end, named GROUP/CIRCUIT,
// with the line's length and per-kilometre impedances, read anew when the file changes.
#pragma once
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// One line end: primary ohms per kilometre, positive and zero sequence.
struct CLineEnd {
  std::string m_strGroup, m_strCircuit;  // the section name, split at its first '/'
  std::string m_strName;                 // display name; may be empty
  std::string m_strRemote;               // the other end's GROUP/CIRCUIT; empty when none is known
  double m_dLengthKm = 0, m_dR1 = 0, m_dX1 = 0, m_dR0 = 0, m_dX0 = 0;
};

// The ends a lines.ini text states; every section with a fault is left out and each fault is
// one text in problems, naming strFileName, the line and the key.
std::vector<CLineEnd> ParseLineData(const std::string& strText, const std::string& strFileName,
                                    std::vector<std::string>& problems);

// The ends of these circuits of a group, as the "lines" member of a reply: ,"lines":[...].
std::string LinesMember(const std::vector<CLineEnd>& ends);

// lines.ini at the top of a data folder, read at the first use and again whenever its size or
// modification time changes; its problems go to the log once per reading. Safe from any thread.
class CLineDataFile {
 public:
  CLineDataFile(std::filesystem::path path, std::function<void(const std::string&)> log);

  // The ends of the group's circuits among those given, in the order of circuits.
  std::vector<CLineEnd> EndsOf(const std::string& strGroup, const std::vector<std::string>& circuits);

 private:
  void Refresh();  // with m_mutex held

  std::filesystem::path m_path;
  std::function<void(const std::string&)> m_log;
  std::mutex m_mutex;
  std::string m_strVersion = "unread";
  std::vector<CLineEnd> m_ends;
};
