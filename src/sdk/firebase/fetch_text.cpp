// Reading the remote-configuration source. Files go through the standard library; http:// addresses
// through a minimal HTTP/1.0 GET over POSIX sockets (no TLS: the source is a developer's server).
// This is the one place in sdk/ that touches OS headers; a port without sockets answers "unsupported".
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "sdk/firebase/remote_config.h"

#if defined(__unix__) || defined(__APPLE__)
#include <netdb.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#define ZARN_HAVE_SOCKETS 1
#endif

namespace zarn::sdk {
namespace {

constexpr size_t kMaxResponseBytes = 4 << 20;

#ifdef ZARN_HAVE_SOCKETS
bool HttpGet(const std::string& url, std::string& out, std::string& error, double timeoutSeconds) {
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
    fd = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (fd < 0) continue;
    timeval tv{static_cast<time_t>(timeoutSeconds), 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) break;
    close(fd);
    fd = -1;
  }
  freeaddrinfo(res);
  if (fd < 0) {
    error = "cannot connect to " + hostPort;
    return false;
  }
  std::string request = "GET " + path + " HTTP/1.0\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
  if (send(fd, request.data(), request.size(), 0) != static_cast<ssize_t>(request.size())) {
    close(fd);
    error = "cannot send the request";
    return false;
  }
  std::string response;
  char buf[8192];
  ssize_t n;
  while ((n = recv(fd, buf, sizeof buf, 0)) > 0) {
    response.append(buf, static_cast<size_t>(n));
    if (response.size() > kMaxResponseBytes) break;
  }
  close(fd);
  if (n < 0) {
    error = "timed out reading " + url;
    return false;
  }
  size_t headerEnd = response.find("\r\n\r\n");
  if (headerEnd == std::string::npos || response.compare(0, 5, "HTTP/") != 0) {
    error = "malformed HTTP response";
    return false;
  }
  size_t sp = response.find(' ');
  int status = sp < headerEnd ? std::atoi(response.c_str() + sp + 1) : 0;
  if (status != 200) {
    error = "HTTP status " + std::to_string(status);
    return false;
  }
  out = response.substr(headerEnd + 4);
  return true;
}
#endif

}  // namespace

bool FetchText(const std::string& source, std::string& out, std::string& error, double timeoutSeconds) {
  if (source.rfind("http://", 0) == 0) {
#ifdef ZARN_HAVE_SOCKETS
    return HttpGet(source, out, error, timeoutSeconds);
#else
    error = "http:// sources are not supported on this platform";
    return false;
#endif
  }
  if (source.rfind("https://", 0) == 0) {
    error = "https:// sources are not supported; use a file or an http:// address";
    return false;
  }
  std::ifstream in(source, std::ios::binary);
  if (!in) {
    error = "cannot open " + source;
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

}  // namespace zarn::sdk
