// The plug-in prints every reply it gets to standard output, tens of megabytes for a long
// recording. frhost sends that to a file of its own, bounded, and keeps the user-interface
// library's own text (its summaries, prompts and the live viewer's address) on the terminal.
#pragma once
#include <cstddef>
#include <string>
#include <thread>

// The file keeps at most this much; the one before it, FILE.1, as much again.
constexpr size_t kPluginOutputBytes = 4 * 1024 * 1024;

class CPluginOutput {
 public:
  CPluginOutput() = default;
  ~CPluginOutput();  // gives standard output back once the last bytes are in the file
  CPluginOutput(const CPluginOutput&) = delete;
  CPluginOutput& operator=(const CPluginOutput&) = delete;

  // From now on the process's standard output goes to strPath, and FRUI_OUTPUT_FD names the
  // terminal's for the library; false with strError set when the file cannot be opened.
  bool Begin(const std::string& strPath, std::string& strError);

 private:
  void Copy();
  bool Write(const char* pData, size_t nSize);
  bool Rotate();

  std::string m_strPath;
  int m_fdFile = -1;
  size_t m_nFileBytes = 0;
  int m_fdPipe = -1;      // read end; standard output is the write end
  int m_fdTerminal = -1;  // standard output as it was
  std::thread m_copier;
};
