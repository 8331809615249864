// The HTTP fetch against hostile servers on 127.0.0.1: each ends in a refusal with a reason within
// the limits, never a hang or an unbounded read.
#include "platform/net/http_fetch.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace zarn::net {
namespace {

using Clock = std::chrono::steady_clock;

// One connection served by `behave` on a loopback port; the thread ends when the test's client
// has gone (or after a few seconds), so no test can leave it running.
class LocalServer {
 public:
  // Binds to port 0 so that the kernel picks a free port, then reads the choice back for Url.
  // Listening starts before the thread does, so a client can connect as soon as the constructor
  // returns.
  explicit LocalServer(std::function<void(int fd, const std::atomic<bool>& stop)> behave) {
    _fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(_fd, 1);
    socklen_t len = sizeof addr;
    ::getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &len);
    _port = ntohs(addr.sin_port);
    _thread = std::thread([this, behave] {
      pollfd p{_fd, POLLIN, 0};
      // Gives up after five seconds without a client, which bounds how long the join in the
      // destructor can wait here.
      if (::poll(&p, 1, 5000) != 1) return;
      int c = ::accept(_fd, nullptr, nullptr);
      if (c < 0) return;
      // One read takes the request off the socket before the scripted answer starts; its content
      // is not examined.
      char buf[2048];
      (void)!::recv(c, buf, sizeof buf, 0);
      behave(c, _stop);
      ::close(c);
    });
  }
  // The order matters: the stop flag ends a behaviour that is still looping, the join waits until
  // the thread no longer uses this object, and only then is the listening socket closed.
  ~LocalServer() {
    _stop = true;
    _thread.join();
    ::close(_fd);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/config.json"; }

 private:
  int _fd = -1;
  int _port = 0;
  std::atomic<bool> _stop{false};
  std::thread _thread;
};

// MSG_NOSIGNAL makes a send to a client that has hung up return an error; without it, SIGPIPE
// would end the test process.
void Send(int fd, const std::string& s) { (void)!::send(fd, s.data(), s.size(), MSG_NOSIGNAL); }

// Waits until the client hangs up or the test ends.
void Idle(int fd, const std::atomic<bool>& stop) {
  // At most 100 waits of 50 ms, about five seconds in all.
  for (int i = 0; i < 100 && !stop; ++i) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) == 1) {
      char b;
      // Zero means the client closed and a negative result is an error; a received byte is dropped
      // and the wait goes on.
      if (::recv(fd, &b, 1, 0) <= 0) return;
    }
  }
}

// Runs one scripted server per case and checks both the outcome and the time taken. The limits are
// small so that the stalling cases finish quickly, and they differ so that a case can show which
// limit ended it.
TEST(HttpFetch, HostileServersEndInARefusalWithinTheLimits) {
  HttpLimits limits;
  limits.connectSeconds = 1;
  limits.readSeconds = 0.5;
  limits.totalSeconds = 1.5;
  limits.maxBodyBytes = 64 << 10;
  struct Case {
    const char* name;
    std::function<void(int, const std::atomic<bool>&)> behave;
    const char* errorHas;  // nullptr: succeeds with body "{}"
  };
  const Case cases[] = {
      {"a good answer", [](int fd, auto&) { Send(fd, "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\n{}"); },
       nullptr},
      {"garbage", [](int fd, auto&) { Send(fd, "\x16\x03\x01 garbage, not HTTP at all\r\n\r\n"); },
       "malformed"},
      {"never answers", [](int fd, auto& stop) { Idle(fd, stop); }, "timed out"},
      {"a gigabyte",
       [](int fd, auto& stop) {
         Send(fd, "HTTP/1.0 200 OK\r\n\r\n");
         // A chunk is 65536 bytes, exactly the body limit, so the first one still fits and
         // whatever follows goes over.
         const std::string chunk(1 << 16, 'x');
         for (size_t sent = 0; sent < (size_t(1) << 30) && !stop; sent += chunk.size())
           if (::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) <= 0) return;
       },
       "too large"},
      {"a gigabyte announced",
       [](int fd, auto& stop) {
         // Only two of the announced bytes arrive and then the server stalls, so the read ends by
         // time and not by size.
         Send(fd, "HTTP/1.0 200 OK\r\nContent-Length: 1073741824\r\n\r\n{}");
         Idle(fd, stop);
       },
       "timed out"},
      {"a trickle past the deadline",
       [](int fd, auto& stop) {
         // A byte every 100 ms stays well inside the 0.5 second read limit, so only the total
         // limit can stop this one. Left alone, the server would go on for about ten seconds.
         Send(fd, "HTTP/1.0 200 OK\r\n\r\n");
         for (int i = 0; i < 100 && !stop; ++i) {
           if (::send(fd, " ", 1, MSG_NOSIGNAL) <= 0) return;
           std::this_thread::sleep_for(std::chrono::milliseconds(100));
         }
       },
       "within"},
      {"a redirect",
       [](int fd, auto&) { Send(fd, "HTTP/1.0 302 Found\r\nLocation: http://example.com/\r\n\r\n"); },
       "redirect"},
      {"an error status", [](int fd, auto&) { Send(fd, "HTTP/1.0 500 Oops\r\nContent-Length: 0\r\n\r\n"); },
       "500"},
      {"cut short", [](int fd, auto&) { Send(fd, "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\n{}"); },
       "short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Lives for one iteration, so its thread is joined before the next case starts.
    LocalServer server(c.behave);
    std::string body, error;
    const auto start = Clock::now();
    const bool ok = HttpGet(server.Url(), limits, body, error);
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    // The extra half second allows for scheduling delays, which puts the bound at 2 seconds. Only
    // HttpGet is timed, not the server's shutdown.
    EXPECT_LT(took, limits.totalSeconds + 0.5);
    if (!c.errorHas) {
      EXPECT_TRUE(ok) << error;
      EXPECT_EQ(body, "{}");
      continue;
    }
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find(c.errorHas), std::string::npos) << error;
  }
}

TEST(HttpFetch, NobodyListeningFailsAtOnce) {
  // Binding gives a port number the kernel considered free. The socket is closed without
  // listening, so a connection to that port is refused.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);  // a port nobody listens on
  std::string body, error;
  EXPECT_FALSE(
      HttpGet("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/", HttpLimits{}, body, error));
  EXPECT_NE(error.find("cannot connect"), std::string::npos) << error;
}

TEST(HttpFetch, ResponseParsing) {
  HttpLimits limits;
  // Small enough that the nine-byte body in the cases below is one byte over.
  limits.maxBodyBytes = 8;
  struct Case {
    std::string raw;
    bool ok;
    std::string body;
  };
  // With a Content-Length, bytes after it are cut off, so abcdef with length 3 gives abc; without
  // one, the body runs to the end of the input. The size limit holds in both forms. Chunked
  // encoding, redirects, a negative length, a four-digit status, a header without a colon and
  // headers without a closing blank line are all refused.
  const Case cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef", true, "abc"},
      {"HTTP/1.0 200 OK\r\n\r\nabc", true, "abc"},
      {"HTTP/1.0 200\r\n\r\n", true, ""},
      {"HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", false, ""},
      {"HTTP/1.0 200 OK\r\nContent-Length: -1\r\n\r\n", false, ""},
      {"HTTP/1.0 200 OK\r\nContent-Length: 9\r\n\r\n123456789", false, ""},
      {"HTTP/1.0 200 OK\r\n\r\n123456789", false, ""},
      {"HTTP/1.0 301 Moved\r\nLocation: /x\r\n\r\n", false, ""},
      {"HTTP/1.0 2000 OK\r\n\r\n", false, ""},
      {"HTTP/1.0 200 OK\r\nno colon here\r\n\r\n", false, ""},
      {"ICY 200 OK\r\n\r\n", false, ""},
      {"HTTP/1.0 200 OK\r\n", false, ""},
  };
  for (const Case& c : cases) {
    HttpResponse r;
    std::string error;
    // The body is compared only after a success.
    EXPECT_EQ(ParseHttpResponse(c.raw, limits, r, error), c.ok) << c.raw << " " << error;
    if (c.ok) {
      EXPECT_EQ(r.body, c.body);
    }
  }
}

}  // namespace
}  // namespace zarn::net
