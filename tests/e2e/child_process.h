// A child process for the end-to-end test: started with extra environment, its output read through a pipe.
#pragma once
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

class CChildProcess {
 public:
  CChildProcess() = default;
  ~CChildProcess();  // a child still running is stopped with SIGTERM and reaped
  CChildProcess(const CChildProcess&) = delete;
  CChildProcess& operator=(const CChildProcess&) = delete;

  // Starts argv[0] with the environment of this process plus env (set or replaced) and
  // strInput as its standard input (which then ends); standard output and standard error both
  // go into one pipe. False when it cannot start.
  bool Start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             const std::string& strInput = "");

  // The next line of output without its line feed; false when the output has ended.
  bool ReadLine(std::string& strLine);
  // Everything the child writes until it closes its output.
  std::string ReadAll();
  // Waits for the end of the child; its exit code, or 128 + the signal that ended it.
  int Wait();
  // Asks the child to stop (SIGTERM) and waits for it.
  int Stop();
  // Sends nSignal to the child still running; false when there is none.
  bool Signal(int nSignal);

 private:
  pid_t m_pid = -1;
  int m_fdOut = -1;
  std::string m_strPending;  // output read past the last line handed out
};

// Runs a program to its end; its exit code and everything it printed.
int RunToEnd(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             std::string& strOutput, const std::string& strInput = "");
