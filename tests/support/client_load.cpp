/*
 * Runs each client as a thread that sends its share of the requests and counts answers under one
 * mutex, which the waiting side shares.
 */
#include "client_load.h"

#include <algorithm>

CClientLoad::CClientLoad(const std::vector<CRequest>& requests, int nClients, size_t nEach, AnswerFn fnAnswer)
    : m_nTotal(static_cast<size_t>(nClients) * nEach) {
  for (int nClient = 0; nClient < nClients; ++nClient) {
    m_clients.emplace_back([this, &requests, nClient, nEach, fnAnswer] {
      for (size_t k = 0; k < nEach; ++k) {
        // With 10 requests, client 2 starts at 14 % 10 = 4; the list must not be empty.
        const size_t i = (k + static_cast<size_t>(nClient) * 7) % requests.size();
        const std::string strReply = Send(requests[i]);
        std::lock_guard<std::mutex> lock(m_mutex);
        fnAnswer(nClient, i, strReply);
        ++m_nAnswers;
        m_progress.notify_all();
      }
    });
  }
}

CClientLoad::~CClientLoad() { Join(); }

void CClientLoad::WaitForAnswers(size_t nAnswers) {
  std::unique_lock<std::mutex> lock(m_mutex);
  // Capping at the total keeps a larger nAnswers from waiting forever.
  m_progress.wait(lock, [&] { return m_nAnswers >= std::min(nAnswers, m_nTotal); });
}

void CClientLoad::Join() {
  for (std::thread& client : m_clients) {
    if (client.joinable()) client.join();
  }
}
