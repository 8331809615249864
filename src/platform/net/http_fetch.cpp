/*
 * Fetches a body over plain HTTP with one blocking GET, bounded in time and size. HttpGet splits
 * the address, tries each resolved endpoint through Connect, sends the request and reads until the
 * server closes. Every socket wait goes through PollFor, which watches the shared deadline and the
 * cancel flag. The collected bytes then go to ParseHttpResponse, which needs no socket and accepts
 * only a complete 200 answer. Each failure returns false with a reason in error.
 */
#include "platform/net/http_fetch.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#if (defined(__unix__) || defined(__APPLE__)) && !defined(__EMSCRIPTEN__)  // the browser has no sockets
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#define ZARN_HAVE_SOCKETS 1
#endif

namespace zarn::net {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Accepts plain digits only: no sign, space or empty text. The limit of 18 digits keeps the sum
// within a 64-bit size_t, so the multiplication can't wrap.
std::optional<size_t> Digits(std::string_view s) {
  if (s.empty() || s.size() > 18) return std::nullopt;
  size_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<size_t>(c - '0');
  }
  return n;
}

}  // namespace

// On failure out.body is left alone, but out.status may already be set.
bool ParseHttpResponse(std::string_view raw, const HttpLimits& limits, HttpResponse& out,
                       std::string& error) {
  const size_t headerEnd = raw.find("\r\n\r\n");
  if (headerEnd == std::string_view::npos || headerEnd > limits.maxHeaderBytes) {
    error = "malformed HTTP answer (no end of headers)";
    return false;
  }
  std::string_view head = raw.substr(0, headerEnd);
  const size_t lineEnd = head.find("\r\n");
  std::string_view statusLine = head.substr(0, lineEnd);
  // The checks rest on fixed positions: in "HTTP/1.1 200 OK" index 8 is a space, 9 to 11 hold the
  // code, and index 12 is a space or the end of the line.
  if (statusLine.substr(0, 5) != "HTTP/" || statusLine.size() < 12 || statusLine[8] != ' ') {
    error = "malformed HTTP status line";
    return false;
  }
  std::optional<size_t> status = Digits(statusLine.substr(9, 3));
  if (!status || (statusLine.size() > 12 && statusLine[12] != ' ')) {
    error = "malformed HTTP status";
    return false;
  }
  out.status = static_cast<int>(*status);
  // Redirects are not followed. Testing them here gives them their own message, ahead of the
  // general status check.
  if (out.status >= 300 && out.status < 400) {
    error = "redirect refused (HTTP " + std::to_string(out.status) + ")";
    return false;
  }
  std::optional<size_t> contentLength;
  // An answer with no headers has no line break in head, so rest starts empty and the loop is
  // skipped.
  std::string_view rest = lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 2);
  while (!rest.empty()) {
    const size_t e = rest.find("\r\n");
    std::string_view line = rest.substr(0, e);
    // The last header has no line break either, because head stops before the blank line; it ends
    // the loop.
    rest = e == std::string_view::npos ? std::string_view() : rest.substr(e + 2);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      error = "malformed HTTP header";
      return false;
    }
    const std::string name = Lower(Trim(line.substr(0, colon)));
    std::string_view value = Trim(line.substr(colon + 1));
    if (name == "content-length") {
      contentLength = Digits(value);
      if (!contentLength) {
        error = "malformed Content-Length";
        return false;
      }
    } else if (name == "transfer-encoding" && Lower(value) != "identity") {
      error = "unsupported Transfer-Encoding";
      return false;
    }
  }
  std::string_view body = raw.substr(headerEnd + 4);
  if (contentLength) {
    // The declared size is checked first, so an oversized claim is reported as too large, not as
    // cut short.
    if (*contentLength > limits.maxBodyBytes) {
      error = "answer too large (" + std::to_string(*contentLength) + " bytes)";
      return false;
    }
    if (body.size() < *contentLength) {
      error = "answer cut short";
      return false;
    }
    // Bytes beyond the declared length are dropped. Without a Content-Length, everything up to the
    // close counts as body.
    body = body.substr(0, *contentLength);
  }
  if (body.size() > limits.maxBodyBytes) {
    error = "answer too large";
    return false;
  }
  if (out.status != 200) {
    error = "HTTP status " + std::to_string(out.status);
    return false;
  }
  out.body.assign(body);
  return true;
}

#ifdef ZARN_HAVE_SOCKETS
namespace {

using Clock = std::chrono::steady_clock;

// The added millisecond rounds up: 0.0004 s left would otherwise become 0, which callers take as
// time run out.
int MillisLeft(Clock::time_point deadline, double capSeconds) {
  const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
  const double wait = std::min(left, capSeconds);
  return wait <= 0 ? 0 : static_cast<int>(wait * 1000) + 1;
}

// poll() in slices of at most 50 ms, so a cancel is noticed promptly: 1 ready, 0 out of time, -1 an
// error, -2 cancelled.
int PollFor(int fd, short events, Clock::time_point deadline, double capSeconds, const HttpLimits& limits) {
  // The earlier of the two limits wins: with 2 s to the deadline and a cap of 5 s, waiting ends
  // after 2 s.
  const Clock::time_point until = std::min(
      deadline,
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(capSeconds)));
  for (;;) {
    if (limits.cancel && limits.cancel->load()) return -2;
    const int left = MillisLeft(until, 0.05);
    if (left <= 0) return 0;
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, left);
    // Ready also covers an error or hang-up on the socket; the caller's next socket call has to
    // find that out. A quiet slice or an interrupted poll goes round again.
    if (n == 1) return 1;
    if (n < 0 && errno != EINTR) return -1;
  }
}

// Closes its descriptor on every return path. Pass it by reference, since a copy would close the
// same descriptor twice.
struct Socket {
  int fd = -1;
  ~Socket() {
    if (fd >= 0) ::close(fd);
  }
};

// A non-blocking connect bounded by the connect time-out and the deadline.
bool Connect(Socket& s, const addrinfo* a, const HttpLimits& limits, Clock::time_point deadline) {
  s.fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
  if (s.fd < 0) return false;
  ::fcntl(s.fd, F_SETFL, ::fcntl(s.fd, F_GETFL) | O_NONBLOCK);
  if (::connect(s.fd, a->ai_addr, a->ai_addrlen) == 0) return true;
  // EINPROGRESS is the normal reply of a non-blocking connect; other errors mean this endpoint
  // failed at once.
  if (errno != EINPROGRESS) return false;
  if (PollFor(s.fd, POLLOUT, deadline, limits.connectSeconds, limits) != 1) return false;
  // A refused connection also makes the socket writable, so only SO_ERROR tells whether the
  // connect succeeded.
  int err = 0;
  socklen_t len = sizeof err;
  return ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
}

}  // namespace

bool HttpGet(const std::string& url, const HttpLimits& limits, std::string& body, std::string& error) {
  // Taken before any work, so resolving, connecting, sending and reading all draw on the same
  // total.
  const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                        std::chrono::duration<double>(limits.totalSeconds));
  if (url.rfind("http://", 0) != 0) {
    error = "only http:// addresses are supported";
    return false;
  }
  std::string rest = url.substr(7);
  const size_t slash = rest.find('/');
  // "h:81/x" gives host h, port 81 and path /x; a bare "h" gives port 80 and path /.
  const std::string hostPort = rest.substr(0, slash);
  const std::string path = slash == std::string::npos ? "/" : rest.substr(slash);
  std::string host = hostPort, port = "80";
  if (size_t colon = hostPort.rfind(':'); colon != std::string::npos) {
    host = hostPort.substr(0, colon);
    port = hostPort.substr(colon + 1);
  }
  // A space or line break in the path would split the request line or add header lines.
  if (host.empty() || path.find_first_of("\r\n ") != std::string::npos) {
    error = "malformed address " + url;
    return false;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &res) != 0 || !res) {
    error = "cannot resolve " + host;
    return false;
  }
  Socket s;
  for (addrinfo* a = res; a; a = a->ai_next) {
    Socket attempt;
    if (Connect(attempt, a, limits, deadline)) {
      // The swap moves the open descriptor out and leaves -1 behind, so attempt closes nothing. A
      // failed attempt closes its own before the next endpoint is tried.
      std::swap(s.fd, attempt.fd);
      break;
    }
  }
  ::freeaddrinfo(res);
  if (s.fd < 0) {
    error = "cannot connect to " + hostPort;
    return false;
  }
  // HTTP/1.0 with Connection: close makes the server's close mark the end of the answer, which the
  // read loop relies on.
  const std::string request = "GET " + path + " HTTP/1.0\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
  for (size_t sent = 0; sent < request.size();) {
    if (PollFor(s.fd, POLLOUT, deadline, limits.readSeconds, limits) != 1) {
      error = "timed out sending to " + hostPort;
      return false;
    }
    // send may take only part of the request, hence the loop. MSG_NOSIGNAL turns a closed peer
    // into an error return, not a SIGPIPE that would end the process.
    const ssize_t n = ::send(s.fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      error = "cannot send the request";
      return false;
    }
    sent += static_cast<size_t>(n);
  }
  std::string raw;
  // The 4 is the blank line between headers and body, so an answer that fills both limits exactly
  // still fits.
  const size_t cap = limits.maxHeaderBytes + limits.maxBodyBytes + 4;
  char buf[16384];
  for (;;) {
    if (Clock::now() >= deadline) {
      error = "no complete answer within " + std::to_string(limits.totalSeconds) + " s";
      return false;
    }
    // The read time-out starts afresh for each wait, while the deadline still bounds them all
    // together.
    const int ready = PollFor(s.fd, POLLIN, deadline, limits.readSeconds, limits);
    if (ready != 1) {
      if (ready == -2)
        error = "cancelled";
      else if (ready != 0)
        error = "cannot read the answer";
      else if (Clock::now() >= deadline)
        error = "no complete answer within " + std::to_string(limits.totalSeconds) + " s";
      else
        error = "timed out waiting for " + hostPort;
      return false;
    }
    const ssize_t n = ::recv(s.fd, buf, sizeof buf, 0);
    if (n < 0) {
      // Readiness can prove false on a non-blocking socket, so these two errors mean wait again.
      if (errno == EINTR || errno == EAGAIN) continue;
      error = "cannot read the answer";
      return false;
    }
    if (n == 0) break;
    raw.append(buf, static_cast<size_t>(n));
    if (raw.size() > cap) {
      error = "answer too large (more than " + std::to_string(cap) + " bytes)";
      return false;
    }
  }
  HttpResponse response;
  if (!ParseHttpResponse(raw, limits, response, error)) return false;
  body = std::move(response.body);
  return true;
}
#else
// Fails at once and leaves body untouched; the parser above is still built here.
bool HttpGet(const std::string&, const HttpLimits&, std::string&, std::string& error) {
  error = "http:// is not supported on this platform";
  return false;
}
#endif

}  // namespace zarn::net
