// A child process of the benchmark with pipes on its standard input and output: it answers
// request lines, or its output is read line by line and then drained.
#pragma once
#include <sys/types.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

class CPipedProcess {
 public:
  CPipedProcess() = default;
  ~CPipedProcess() { Stop(); }
  CPipedProcess(const CPipedProcess&) = delete;
  CPipedProcess& operator=(const CPipedProcess&) = delete;

  // Starts argv[0] with env added to this process's environment; with bWithErrors its standard
  // error joins the output, otherwise it is ours.
  bool Start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env, bool bWithErrors);
  // The next output line without its line feed; false when the output ended.
  bool ReadLine(std::string& strLine);
  // Writes strRequest and a line feed, then reads the answer line; false when the child ended.
  bool Ask(const std::string& strRequest, std::string& strAnswer);
  // From now on a thread reads and drops the output, so that the child never waits on a full pipe.
  void Drain();
  // Closes the child's input and output, sends SIGTERM unless bGently, and reaps it.
  void Stop(bool bGently = false);

 private:
  pid_t m_pid = -1;
  int m_fdIn = -1;
  int m_fdOut = -1;
  std::string m_strPending;
  size_t m_nScanned = 0;  // bytes of m_strPending known to hold no line feed
  std::thread m_drain;
};
