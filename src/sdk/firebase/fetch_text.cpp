// Reading the remote-configuration source. Files go through the standard library; http:// addresses
// through a minimal HTTP/1.0 GET over POSIX sockets (no TLS: the source is a developer's server).
// This is the one place in sdk/ that touches OS headers; a port without sockets answers "unsupported".
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "sdk/firebase/remote_config.h"

#if defined(__unix__) || defined(__APPLE__)
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#define ZARN_HAVE_SOCKETS 1
#endif

namespace zarn::sdk {
namespace {

constexpr size_t kMaxResponseBytes = 4 << 20;

#ifdef ZARN_HAVE_SOCKETS
using Clock = std::chrono::steady_clock;

// Waits for `events` on `fd` in slices short enough to notice `cancel` promptly; false (with the
// reason) when the deadline passes or the fetch is cancelled first.
bool Wait(int fd, short events, Clock::time_point deadline, const std::atomic<bool>* cancel,
          std::string& error, const std::string& what) {
  for (;;) {
    if (cancel && cancel->load()) {
      error = "cancelled while " + what;
      return false;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      error = "timed out " + what;
      return false;
    }
    pollfd p{fd, events, 0};
    int n = poll(&p, 1, static_cast<int>(std::min<long long>(left, 50)));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) {
      error = std::string("poll failed: ") + std::strerror(errno);
      return false;
    }
  }
}

bool HttpGet(const std::string& url, std::string& out, std::string& error, double timeoutSeconds,
             const std::atomic<bool>* cancel) {
  const Clock::time_point deadline =
      Clock::now() +
      std::chrono::milliseconds(static_cast<long long>(std::clamp(timeoutSeconds, 0.0, 3600.0) * 1000));
  std::string rest = url.substr(7);  // after "http://"
  size_t slash = rest.find('/');
  std::string hostPort = rest.substr(0, slash);
  std::string path = slash == std::string::npos ? "/" : rest.substr(slash);
  std::string host = hostPort, port = "80";
  if (size_t colon = hostPort.rfind(':'); colon != std::string::npos) {
    host = hostPort.substr(0, colon);
    port = hostPort.substr(colon + 1);
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &res) != 0 || !res) {
    error = "cannot resolve " + host;
    return false;
  }
  int fd = -1;
  for (addrinfo* a = res; a; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    int rc = connect(fd, a->ai_addr, a->ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS &&
        Wait(fd, POLLOUT, deadline, cancel, error, "connecting to " + hostPort)) {
      int soError = 0;
      socklen_t len = sizeof soError;
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
      rc = soError == 0 ? 0 : -1;
    }
    if (rc == 0) break;
    close(fd);
    fd = -1;
    if (!error.empty()) break;  // out of time or cancelled: no other address gets a turn
  }
  freeaddrinfo(res);
  if (fd < 0) {
    if (error.empty()) error = "cannot connect to " + hostPort;
    return false;
  }
  std::string request = "GET " + path + " HTTP/1.0\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
  for (size_t sent = 0; sent < request.size();) {
    if (!Wait(fd, POLLOUT, deadline, cancel, error, "sending the request")) {
      close(fd);
      return false;
    }
    ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      close(fd);
      error = "cannot send the request";
      return false;
    }
    if (n > 0) sent += static_cast<size_t>(n);
  }
  // The deadline covers the whole answer: a server dripping a byte at a time cannot hold the fetch.
  std::string response;
  char buf[8192];
  for (;;) {
    if (!Wait(fd, POLLIN, deadline, cancel, error, "reading " + url)) {
      close(fd);
      return false;
    }
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      close(fd);
      error = "cannot read " + url + ": " + std::strerror(errno);
      return false;
    }
    response.append(buf, static_cast<size_t>(n));
    if (response.size() > kMaxResponseBytes) break;
  }
  close(fd);
  return ParseHttpResponse(response, out, error);
}
#endif

}  // namespace

bool ParseHttpResponse(std::string_view response, std::string& out, std::string& error) {
  size_t headerEnd = response.find("\r\n\r\n");
  if (headerEnd == std::string::npos || response.compare(0, 5, "HTTP/") != 0) {
    error = "malformed HTTP response";
    return false;
  }
  // "HTTP/1.x 200 OK": exactly three digits after the first space.
  const size_t sp = response.find(' ');
  const bool statusLine = sp != std::string_view::npos && sp + 4 <= headerEnd &&
                          (response[sp + 4] == ' ' || response[sp + 4] == '\r');
  int status = 0;
  for (size_t i = sp + 1; statusLine && i < sp + 4; ++i) {
    if (response[i] < '0' || response[i] > '9') {
      status = -1;
      break;
    }
    status = status * 10 + (response[i] - '0');
  }
  if (!statusLine || status < 0) {
    error = "malformed HTTP status line";
    return false;
  }
  if (status != 200) {
    error = "HTTP status " + std::to_string(status);
    return false;
  }
  out.assign(response.substr(headerEnd + 4));
  return true;
}

bool FetchText(const std::string& source, std::string& out, std::string& error, double timeoutSeconds,
               const std::atomic<bool>* cancel) {
  if (source.rfind("http://", 0) == 0) {
#ifdef ZARN_HAVE_SOCKETS
    return HttpGet(source, out, error, timeoutSeconds, cancel);
#else
    error = "http:// sources are not supported on this platform";
    return false;
#endif
  }
  if (source.rfind("https://", 0) == 0) {
    error = "https:// sources are not supported; use a file or an http:// address";
    return false;
  }
  std::error_code ec;
  std::ifstream in(source, std::ios::binary);
  if (std::filesystem::is_directory(source, ec) || !in) {
    error = "cannot open " + source;
    return false;
  }
  out.clear();
  char buf[65536];
  while (in && out.size() <= kMaxResponseBytes) {
    in.read(buf, sizeof buf);
    out.append(buf, static_cast<size_t>(in.gcount()));
  }
  if (out.size() > kMaxResponseBytes) {
    error = source + " is larger than " + std::to_string(kMaxResponseBytes) + " bytes";
    return false;
  }
  return true;
}

}  // namespace zarn::sdk
