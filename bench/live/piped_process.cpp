// Starts a benchmark's child with two pipes, reads its lines and drains what follows.
#include "bench/live/piped_process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

// Requests go down one pipe and output comes back up the other, with the parent holding one end of
// each. Start must succeed first; then ReadLine and Ask share one buffer of bytes read but not yet
// handed out. Drain gives the output descriptor to a thread, so no line should be read after it.
// Stop ends the child, joins that thread and resets the descriptors.
extern char** environ;

namespace {

// An entry in env replaces the inherited one of the same name: "HOME=/root" is cut to "HOME" and
// dropped if env has that key.
std::vector<std::string> MergedEnvironment(const std::map<std::string, std::string>& env) {
  std::vector<std::string> environment;
  for (char** pp = environ; *pp != nullptr; ++pp) {
    std::string strEntry = *pp;
    if (env.count(strEntry.substr(0, strEntry.find('='))) == 0) environment.push_back(strEntry);
  }
  for (const auto& kv : env) environment.push_back(kv.first + "=" + kv.second);
  return environment;
}

// The pointers lead into texts, which must stay alive and unchanged until execve; the closing null
// marks the end of the array.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& str : texts) pointers.push_back(&str[0]);
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

bool CPipedProcess::Start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                          bool bWithErrors) {
  // Everything the child needs is built before the fork: after it only exec-safe calls are made.
  std::vector<std::string> args = argv, environment = MergedEnvironment(env);
  std::vector<char*> argPointers = Pointers(args), envPointers = Pointers(environment);
  int fdsIn[2], fdsOut[2];
  if (argv.empty() || pipe2(fdsIn, O_CLOEXEC) != 0) return false;
  if (pipe2(fdsOut, O_CLOEXEC) != 0) {
    close(fdsIn[0]);
    close(fdsIn[1]);
    return false;
  }
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fdsIn[0], STDIN_FILENO);
    dup2(fdsOut[1], STDOUT_FILENO);
    if (bWithErrors) dup2(fdsOut[1], STDERR_FILENO);
    execve(argPointers[0], argPointers.data(), envPointers.data());
    // A failed execve shows only here: Start still returns true, and the caller sees the output
    // end.
    _exit(127);
  }
  close(fdsIn[0]);
  // While the parent held this write end, read would never report the end of output.
  close(fdsOut[1]);
  if (pid < 0) {
    close(fdsIn[1]);
    close(fdsOut[0]);
    return false;
  }
  m_pid = pid;
  m_fdIn = fdsIn[1];
  m_fdOut = fdsOut[0];
  return true;
}

bool CPipedProcess::ReadLine(std::string& strLine) {
  for (;;) {
    // Only the bytes read since the last look are searched: a line of megabytes stays linear.
    size_t nNewline = m_strPending.find('\n', m_nScanned);
    if (nNewline != std::string::npos) {
      // With "ab\ncd" pending, "ab" is returned and "cd" stays for the next call.
      strLine = m_strPending.substr(0, nNewline);
      m_strPending.erase(0, nNewline + 1);
      m_nScanned = 0;
      return true;
    }
    m_nScanned = m_strPending.size();
    char szBuf[65536];
    ssize_t nRead = m_fdOut < 0 ? 0 : read(m_fdOut, szBuf, sizeof(szBuf));
    if (nRead < 0 && errno == EINTR) continue;
    if (nRead <= 0) return false;
    m_strPending.append(szBuf, static_cast<size_t>(nRead));
  }
}

bool CPipedProcess::Ask(const std::string& strRequest, std::string& strAnswer) {
  const std::string strLine = strRequest + "\n";
  if (m_fdIn < 0 || write(m_fdIn, strLine.data(), strLine.size()) != static_cast<ssize_t>(strLine.size())) {
    return false;
  }
  return ReadLine(strAnswer);
}

void CPipedProcess::Drain() {
  // The thread gets its own copy of the number, so Stop must join it before closing the
  // descriptor.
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

void CPipedProcess::Stop(bool bGently) {
  // Closing the input first lets a child that reads to end of file finish by itself, which a
  // gentle stop waits for.
  if (m_fdIn >= 0) close(m_fdIn);
  m_fdIn = -1;
  if (m_pid > 0) {
    if (!bGently) kill(m_pid, SIGTERM);
    while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
  }
  // The child has ended, so its output ends too and the draining thread returns.
  if (m_drain.joinable()) m_drain.join();
  if (m_fdOut >= 0) close(m_fdOut);
  m_fdOut = -1;
}
