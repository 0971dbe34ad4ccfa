// cpp-httplib's server with connections of its own: each request reads at most a bounded number
// of bytes, head included, and none that it would have to wait for once the server stops.
#pragma once
#include <cstddef>

#include <httplib.h>

class CBoundedHttpServer : public httplib::Server {
 public:
  explicit CBoundedHttpServer(size_t nMaxRequestBytes) : m_nMaxRequestBytes(nMaxRequestBytes) {}

 private:
  // The library's own reads a head of any length, and waits for each byte of a client that sends
  // a byte now and then for as long as it keeps doing so, stopping or not.
  bool process_and_close_socket(socket_t sock) override;

  const size_t m_nMaxRequestBytes;
};
