// Clients on threads of their own sending requests through the module's request client, each
// answer handed to the test as it comes, for the tests that load frserver and HAProxy.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "recording_requests.h"

class CClientLoad {
 public:
  // fnAnswer(client, index of the request, reply), called under one lock for all clients.
  using AnswerFn = std::function<void(int, size_t, const std::string&)>;

  // nClients clients, each sending nEach requests: client c the requests from index 7 c on, in
  // turn, so that the clients ask in different orders. The requests outlive the load.
  CClientLoad(const std::vector<CRequest>& requests, int nClients, size_t nEach, AnswerFn fnAnswer);
  ~CClientLoad();  // waits for the clients
  CClientLoad(const CClientLoad&) = delete;
  CClientLoad& operator=(const CClientLoad&) = delete;

  // Waits until nAnswers answers have been handed over (at most all of them).
  void WaitForAnswers(size_t nAnswers);
  // Waits until every client has sent all of its requests.
  void Join();

 private:
  std::mutex m_mutex;
  std::condition_variable m_progress;
  size_t m_nAnswers = 0;
  size_t m_nTotal;
  std::vector<std::thread> m_clients;
};
