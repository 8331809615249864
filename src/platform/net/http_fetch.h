// A small, defensive HTTP/1.0 GET for developer servers (remote configuration): plain http:// only,
// a connect time-out, a time-out for every read, a deadline for the whole exchange, a cap on the
// answer's size, and no redirects. Whatever goes wrong ends in false with one line of reason;
// nothing here retries. POSIX sockets; a port without them answers "unsupported".
#pragma once

#include <atomic>
#include <string>
#include <string_view>

namespace zarn::net {

struct HttpLimits {
  double connectSeconds = 3;
  double readSeconds = 3;   ///< silence allowed between two pieces of the answer
  double totalSeconds = 5;  ///< the whole exchange, however the server trickles
  size_t maxBodyBytes = 1 << 20;
  size_t maxHeaderBytes = 16 << 10;
  /// When it turns true the exchange ends within 50 ms (a fetch abandoned at shutdown).
  const std::atomic<bool>* cancel = nullptr;
};

struct HttpResponse {
  int status = 0;
  std::string body;
};

/// Parses a complete answer (status line, headers, body). Refuses redirects, chunked bodies,
/// bodies beyond `maxBodyBytes` and anything not HTTP; honours Content-Length.
bool ParseHttpResponse(std::string_view raw, const HttpLimits& limits, HttpResponse& out, std::string& error);

/// GET `url` (http://host[:port]/path); the body of a 200 answer into `body`.
bool HttpGet(const std::string& url, const HttpLimits& limits, std::string& body, std::string& error);

}  // namespace zarn::net
