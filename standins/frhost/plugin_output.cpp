// A pipe in place of standard output and a thread that copies it into the file: only a reader
// can keep the file bounded while the plug-in writes.
#include "standins/frhost/plugin_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kPipeBytes = 1024 * 1024;

int OpenOutputFile(const std::string& strPath) {
  return open(strPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
}

}  // namespace

bool CPluginOutput::Begin(const std::string& strPath, std::string& strError) {
  m_strPath = strPath;
  m_fdFile = OpenOutputFile(strPath);
  struct stat info;
  if (m_fdFile < 0 || fstat(m_fdFile, &info) != 0) {
    strError = "cannot open " + strPath + ": " + std::strerror(errno);
    return false;
  }
  m_nFileBytes = static_cast<size_t>(info.st_size);
  int fdPipe[2];
  std::fflush(stdout);
  m_fdTerminal = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (m_fdTerminal < 0 || pipe2(fdPipe, O_CLOEXEC) != 0) {
    strError = std::string("cannot make a pipe for it: ") + std::strerror(errno);
    return false;
  }
  fcntl(fdPipe[1], F_SETPIPE_SZ, kPipeBytes);  // a large reply passes in fewer turns; a smaller pipe also works
  dup2(fdPipe[1], STDOUT_FILENO);
  close(fdPipe[1]);
  m_fdPipe = fdPipe[0];
  setenv("FRUI_OUTPUT_FD", std::to_string(m_fdTerminal).c_str(), 1);
  m_copier = std::thread([this] { Copy(); });
  return true;
}

CPluginOutput::~CPluginOutput() {
  if (m_copier.joinable()) {
    std::fflush(stdout);
    dup2(m_fdTerminal, STDOUT_FILENO);  // the pipe's last writer goes: the copier reads its end
    m_copier.join();
    unsetenv("FRUI_OUTPUT_FD");
  }
  if (m_fdPipe >= 0) close(m_fdPipe);
  if (m_fdTerminal >= 0) close(m_fdTerminal);
  if (m_fdFile >= 0) close(m_fdFile);
}

// Reads to the end even when the file fails, so that the plug-in never waits on a full pipe.
void CPluginOutput::Copy() {
  char buf[65536];
  bool bWriting = true;
  for (;;) {
    const ssize_t nGot = read(m_fdPipe, buf, sizeof buf);
    if (nGot < 0 && errno == EINTR) continue;
    if (nGot <= 0) return;
    if (bWriting && !Write(buf, static_cast<size_t>(nGot))) {
      std::fprintf(stderr, "frhost: writing %s failed (%s); the rest of the plug-in's output is dropped\n",
                   m_strPath.c_str(), std::strerror(errno));
      bWriting = false;
    }
  }
}

bool CPluginOutput::Write(const char* pData, size_t nSize) {
  while (nSize > 0) {
    if (m_nFileBytes >= kPluginOutputBytes && !Rotate()) return false;
    const size_t nRoom = kPluginOutputBytes - m_nFileBytes;
    const ssize_t nPut = write(m_fdFile, pData, nSize < nRoom ? nSize : nRoom);
    if (nPut < 0 && errno == EINTR) continue;
    if (nPut <= 0) return false;
    pData += nPut;
    nSize -= static_cast<size_t>(nPut);
    m_nFileBytes += static_cast<size_t>(nPut);
  }
  return true;
}

// The full file becomes FILE.1 (the one before it goes) and a new one begins.
bool CPluginOutput::Rotate() {
  close(m_fdFile);
  m_fdFile = -1;
  if (rename(m_strPath.c_str(), (m_strPath + ".1").c_str()) != 0) return false;
  m_fdFile = OpenOutputFile(m_strPath);
  m_nFileBytes = 0;
  return m_fdFile >= 0;
}
