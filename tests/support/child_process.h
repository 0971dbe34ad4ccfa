// A child process of a test or a benchmark: started with extra environment, its output read through a
// pipe, its input either given at the start or kept open for request lines.
#pragma once
#include <sys/types.h>

#include <map>
#include <string>
#include <thread>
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
  // Starts argv[0] as Start does, but its standard input stays open for Ask until CloseInput or
  // Stop; with bWithErrors its standard error joins the output, otherwise it is ours.
  bool StartTalking(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                    bool bWithErrors);

  // The next line of output without its line feed, or the unfinished last one; false when the
  // output has ended.
  bool ReadLine(std::string& strLine);
  // Everything the child writes until it closes its output.
  std::string ReadAll();
  // Writes strRequest and a line feed, then reads the whole answer line; false when the child ended.
  bool Ask(const std::string& strRequest, std::string& strAnswer);
  // From now on a thread reads and drops the output, so that the child never waits on a full pipe.
  void Drain();
  // Ends the child's standard input: the sign for a child started by StartTalking to finish.
  void CloseInput();
  // Waits for the end of the child; its exit code, or 128 + the signal that ended it.
  int Wait();
  // Ends its input, asks the child to stop (SIGTERM) and waits for it.
  int Stop();
  // Sends nSignal to the child still running; false when there is none.
  bool Signal(int nSignal);

 private:
  bool Launch(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env, bool bWithErrors);
  bool NextLine(std::string& strLine, bool bUnfinishedToo);

  pid_t m_pid = -1;
  int m_fdIn = -1;
  int m_fdOut = -1;
  std::string m_strPending;  // output read past the last line handed out
  size_t m_nScanned = 0;     // bytes of m_strPending known to hold no line feed
  std::thread m_drain;
};

// Runs a program to its end; its exit code and everything it printed.
int RunToEnd(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             std::string& strOutput, const std::string& strInput = "");
