// What the whole process writes to one of its outputs (standard error by default) for a scope, kept
// in an unnamed temporary file: a diagnostic line of code that writes to the descriptor itself.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

class CCapturedOutput {
 public:
  explicit CCapturedOutput(int fd = 2) : m_fd(fd) {
    FlushStdio();
    m_fdSaved = dup(fd);
    m_pFile = std::tmpfile();
    if (m_pFile != nullptr) dup2(fileno(m_pFile), fd);
  }
  ~CCapturedOutput() {
    FlushStdio();
    dup2(m_fdSaved, m_fd);
    close(m_fdSaved);
    if (m_pFile != nullptr) std::fclose(m_pFile);
  }
  CCapturedOutput(const CCapturedOutput&) = delete;
  CCapturedOutput& operator=(const CCapturedOutput&) = delete;

  // Everything written so far.
  std::string Text() const {
    FlushStdio();
    std::string strText;
    char buffer[4096];
    ssize_t nRead = 0;
    for (off_t nAt = 0; m_pFile != nullptr && (nRead = pread(fileno(m_pFile), buffer, sizeof(buffer), nAt)) > 0;
         nAt += nRead) {
      strText.append(buffer, static_cast<size_t>(nRead));
    }
    return strText;
  }
  // The lines written so far, without their line feeds.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::string strText = Text();
    for (size_t nStart = 0; nStart < strText.size();) {
      size_t nEnd = strText.find('\n', nStart);
      if (nEnd == std::string::npos) nEnd = strText.size();
      lines.push_back(strText.substr(nStart, nEnd - nStart));
      nStart = nEnd + 1;
    }
    return lines;
  }

 private:
  static void FlushStdio() {
    std::fflush(stdout);
    std::fflush(stderr);
  }

  int m_fd;
  int m_fdSaved = -1;
  std::FILE* m_pFile = nullptr;
};
