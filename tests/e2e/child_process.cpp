// Starts, reads and reaps child processes with fork, exec and a pipe.
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Runs a child program with its output in a pipe and collects its end with waitpid. Start forks
// and keeps the process number and the read end of the pipe. ReadLine and ReadAll share the
// pending text, so a caller may take some lines and then the rest. Wait and Stop clear the process
// number, so the destructor stops only a child not yet waited for. RunToEnd reads all output
// before it waits, since a child blocked on a full pipe would never end.
CChildProcess::~CChildProcess() {
  if (m_pid > 0) Stop();
  if (m_fdOut >= 0) close(m_fdOut);
}

namespace {

// This process's environment with env set on top, as "NAME=value" texts.
std::vector<std::string> MergedEnvironment(const std::map<std::string, std::string>& env) {
  std::vector<std::string> merged;
  for (char** pp = environ; *pp != nullptr; ++pp) {
    std::string strEntry = *pp;
    // An inherited entry whose name is also in env is left out, or the child would get that name
    // twice.
    if (env.count(strEntry.substr(0, strEntry.find('='))) == 0) merged.push_back(strEntry);
  }
  for (const auto& kv : env) merged.push_back(kv.first + "=" + kv.second);
  return merged;
}

// The pointers reach into texts, which must outlive them and stay unchanged. The null at the end
// is the terminator that execve needs.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& str : texts) pointers.push_back(&str[0]);
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

bool CChildProcess::Start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                          const std::string& strInput) {
  // Everything the child needs is built before the fork: after it only exec-safe calls are made.
  std::vector<std::string> args = argv;
  std::vector<std::string> environment = MergedEnvironment(env);
  std::vector<char*> argPointers = Pointers(args);
  std::vector<char*> envPointers = Pointers(environment);
  int fdsOut[2], fdsIn[2];
  // O_CLOEXEC closes the pipe ends at exec, while the copies made by dup2 stay open. Otherwise the
  // child would hold the write end of its own input and never see that input end.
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
    dup2(fdsOut[1], STDOUT_FILENO);
    dup2(fdsOut[1], STDERR_FILENO);
    dup2(fdsIn[0], STDIN_FILENO);
    execve(argPointers[0], argPointers.data(), envPointers.data());
    // Reached only when execve fails. _exit skips the exit handlers and buffered output inherited
    // from the parent.
    _exit(127);
  }
  // While the parent held this write end, its reads would never meet the end of the output.
  close(fdsOut[1]);
  close(fdsIn[0]);
  // The input is a few lines, far below a pipe's capacity, so this write does not wait for the child.
  if (!strInput.empty() && write(fdsIn[1], strInput.data(), strInput.size()) < 0) {
    close(fdsIn[1]);
    close(fdsOut[0]);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return false;
  }
  close(fdsIn[1]);
  m_pid = pid;
  m_fdOut = fdsOut[0];
  return true;
}

bool CChildProcess::ReadLine(std::string& strLine) {
  for (;;) {
    size_t nNewline = m_strPending.find('\n');
    if (nNewline != std::string::npos) {
      strLine = m_strPending.substr(0, nNewline);
      m_strPending.erase(0, nNewline + 1);
      return true;
    }
    char szBuf[4096];
    ssize_t nRead = m_fdOut < 0 ? 0 : read(m_fdOut, szBuf, sizeof(szBuf));
    if (nRead < 0 && errno == EINTR) continue;
    if (nRead <= 0) {
      // A last line without a line feed is still handed out once; the call after it finds nothing
      // pending and returns false.
      strLine = m_strPending;
      m_strPending.clear();
      return !strLine.empty();
    }
    m_strPending.append(szBuf, static_cast<size_t>(nRead));
  }
}

std::string CChildProcess::ReadAll() {
  std::string strAll;
  strAll.swap(m_strPending);
  char szBuf[4096];
  for (;;) {
    ssize_t nRead = m_fdOut < 0 ? 0 : read(m_fdOut, szBuf, sizeof(szBuf));
    if (nRead < 0 && errno == EINTR) continue;
    if (nRead <= 0) break;
    strAll.append(szBuf, static_cast<size_t>(nRead));
  }
  return strAll;
}

int CChildProcess::Wait() {
  if (m_pid <= 0) return -1;
  int nStatus = 0;
  // A signal may interrupt the wait, which is then taken up again.
  while (waitpid(m_pid, &nStatus, 0) < 0 && errno == EINTR) {
  }
  m_pid = -1;
  if (WIFEXITED(nStatus)) return WEXITSTATUS(nStatus);
  return WIFSIGNALED(nStatus) ? 128 + WTERMSIG(nStatus) : -1;
}

int CChildProcess::Stop() {
  if (m_pid <= 0) return -1;
  kill(m_pid, SIGTERM);
  return Wait();
}

bool CChildProcess::Signal(int nSignal) { return m_pid > 0 && kill(m_pid, nSignal) == 0; }

int RunToEnd(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             std::string& strOutput, const std::string& strInput) {
  CChildProcess child;
  if (!child.Start(argv, env, strInput)) return -1;
  strOutput = child.ReadAll();
  return child.Wait();
}
