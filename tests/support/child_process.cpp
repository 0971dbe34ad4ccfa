// Starts, talks to, reads and reaps child processes with fork, exec and pipes.
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Runs a program with its input and output on two pipes and hands its output back by line or as a
// whole. Launch forks and keeps the parent's pipe ends; Start then writes the whole input and
// closes it, while StartTalking leaves it open for Ask. NextLine and ReadAll share m_strPending,
// so bytes read past one line go to the next reader. Wait reaps the child and sets m_pid to -1,
// which tells the other methods that no child is left; the destructor stops a running child, and
// closes the output only after the draining thread has been joined.
CChildProcess::~CChildProcess() {
  if (m_pid > 0) Stop();
  CloseInput();
  if (m_drain.joinable()) m_drain.join();
  if (m_fdOut >= 0) close(m_fdOut);
}

namespace {

// This process's environment with env set on top, as "NAME=value" texts.
std::vector<std::string> MergedEnvironment(const std::map<std::string, std::string>& env) {
  std::vector<std::string> merged;
  for (char** pp = environ; *pp != nullptr; ++pp) {
    std::string strEntry = *pp;
    // An entry that env also names is left out, so no name occurs twice: with PATH in env, the
    // inherited "PATH=/bin" is dropped and env's own is added below.
    if (env.count(strEntry.substr(0, strEntry.find('='))) == 0) merged.push_back(strEntry);
  }
  for (const auto& kv : env) merged.push_back(kv.first + "=" + kv.second);
  return merged;
}

// The array execve wants, ended by a null pointer. It points into texts, which must stay alive and
// unchanged until the exec.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& str : texts) pointers.push_back(&str[0]);
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

bool CChildProcess::Launch(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                           bool bWithErrors) {
  // Everything the child needs is built before the fork: after it only exec-safe calls are made.
  std::vector<std::string> args = argv;
  std::vector<std::string> environment = MergedEnvironment(env);
  std::vector<char*> argPointers = Pointers(args);
  std::vector<char*> envPointers = Pointers(environment);
  int fdsOut[2], fdsIn[2];
  // An empty argv is refused before a pipe exists, so there is nothing to close.
  if (argv.empty() || pipe2(fdsOut, O_CLOEXEC) != 0) return false;
  if (pipe2(fdsIn, O_CLOEXEC) != 0) {
    close(fdsOut[0]);
    close(fdsOut[1]);
    return false;
  }
  pid_t pid = fork();
  if (pid < 0) {
    for (int fd : {fdsOut[0], fdsOut[1], fdsIn[0], fdsIn[1]}) close(fd);
    return false;
  }
  if (pid == 0) {
    // dup2 copies lose the close-on-exec flag and survive the exec; the four original descriptors
    // close there, so the child holds no write end of its own input.
    dup2(fdsOut[1], STDOUT_FILENO);
    if (bWithErrors) dup2(fdsOut[1], STDERR_FILENO);
    dup2(fdsIn[0], STDIN_FILENO);
    // execve does not search PATH, so argv[0] must be a path. A failed exec shows only later:
    // Launch has returned true and Wait gives 127.
    execve(argPointers[0], argPointers.data(), envPointers.data());
    _exit(127);
  }
  // With the parent's copy of the write end open, reading would not reach the end of the output.
  close(fdsOut[1]);
  close(fdsIn[0]);
  m_pid = pid;
  m_fdIn = fdsIn[1];
  m_fdOut = fdsOut[0];
  return true;
}

bool CChildProcess::Start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                          const std::string& strInput) {
  if (!Launch(argv, env, true)) return false;
  // The input is a few lines, far below a pipe's capacity, so this write does not wait for the child.
  if (!strInput.empty() && write(m_fdIn, strInput.data(), strInput.size()) < 0) {
    // The child is killed and reaped here, and m_pid reset, so that the destructor finds nothing
    // to stop.
    CloseInput();
    close(m_fdOut);
    m_fdOut = -1;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
    return false;
  }
  CloseInput();
  return true;
}

bool CChildProcess::StartTalking(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                                 bool bWithErrors) {
  return Launch(argv, env, bWithErrors);
}

bool CChildProcess::NextLine(std::string& strLine, bool bUnfinishedToo) {
  for (;;) {
    // Only the bytes read since the last look are searched: a line of megabytes stays linear.
    size_t nNewline = m_strPending.find('\n', m_nScanned);
    if (nNewline != std::string::npos) {
      // With "ab\ncd" pending, strLine becomes "ab" and "cd" stays for the next call.
      strLine = m_strPending.substr(0, nNewline);
      m_strPending.erase(0, nNewline + 1);
      m_nScanned = 0;
      return true;
    }
    m_nScanned = m_strPending.size();
    char szBuf[65536];
    ssize_t nRead = m_fdOut < 0 ? 0 : read(m_fdOut, szBuf, sizeof(szBuf));
    if (nRead < 0 && errno == EINTR) continue;
    if (nRead <= 0) {
      // At the end of output Ask gets false for a line cut short, while ReadLine hands it out
      // once.
      if (!bUnfinishedToo) return false;
      strLine = m_strPending;
      m_strPending.clear();
      m_nScanned = 0;
      return !strLine.empty();
    }
    m_strPending.append(szBuf, static_cast<size_t>(nRead));
  }
}

bool CChildProcess::ReadLine(std::string& strLine) { return NextLine(strLine, true); }

std::string CChildProcess::ReadAll() {
  std::string strAll;
  // Bytes that NextLine read ahead come first.
  strAll.swap(m_strPending);
  m_nScanned = 0;
  char szBuf[65536];
  for (;;) {
    ssize_t nRead = m_fdOut < 0 ? 0 : read(m_fdOut, szBuf, sizeof(szBuf));
    if (nRead < 0 && errno == EINTR) continue;
    if (nRead <= 0) break;
    strAll.append(szBuf, static_cast<size_t>(nRead));
  }
  return strAll;
}

bool CChildProcess::Ask(const std::string& strRequest, std::string& strAnswer) {
  const std::string strLine = strRequest + "\n";
  if (m_fdIn < 0 || write(m_fdIn, strLine.data(), strLine.size()) != static_cast<ssize_t>(strLine.size())) {
    return false;
  }
  return NextLine(strAnswer, false);
}

// The thread takes the bytes from the same pipe as the reading methods, so those are not for use
// after it. Wait or the destructor joins it.
void CChildProcess::Drain() {
  const int fd = m_fdOut;
  m_drain = std::thread([fd] {
    char szBuf[65536];
    for (;;) {
      ssize_t nRead = read(fd, szBuf, sizeof(szBuf));
      if (nRead < 0 && errno == EINTR) continue;
      if (nRead <= 0) return;
    }
  });
}

void CChildProcess::CloseInput() {
  if (m_fdIn >= 0) close(m_fdIn);
  m_fdIn = -1;
}

int CChildProcess::Wait() {
  if (m_pid <= 0) return -1;
  int nStatus = 0;
  while (waitpid(m_pid, &nStatus, 0) < 0 && errno == EINTR) {
  }
  m_pid = -1;
  // The child has ended, so its output ends too and a draining thread returns.
  if (m_drain.joinable()) m_drain.join();
  // An exit with 3 gives 3; an end by SIGTERM (15) gives 143.
  if (WIFEXITED(nStatus)) return WEXITSTATUS(nStatus);
  return WIFSIGNALED(nStatus) ? 128 + WTERMSIG(nStatus) : -1;
}

int CChildProcess::Stop() {
  CloseInput();
  if (m_pid <= 0) return -1;
  kill(m_pid, SIGTERM);
  return Wait();
}

// The check of m_pid matters: kill with -1 would signal every process this one may signal.
bool CChildProcess::Signal(int nSignal) { return m_pid > 0 && kill(m_pid, nSignal) == 0; }

int RunToEnd(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             std::string& strOutput, const std::string& strInput) {
  CChildProcess child;
  if (!child.Start(argv, env, strInput)) return -1;
  // Reading comes before waiting, since a child blocked on a full pipe would not end.
  strOutput = child.ReadAll();
  return child.Wait();
}
