#include "sdk/firebase/remote_config.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "support/sdk_test_env.h"

namespace zarn {
namespace {

using sdk::RemoteConfig;

struct RemoteConfigTest : test::SdkTest {
  test::TempDataFolder folder;
  std::string Write(const std::string& name, const std::string& text) {
    auto p = folder.path / name;
    std::ofstream(p) << text;
    return p.string();
  }
  /// Fetches and activates, driving frames until the answers arrived; the fetch's result.
  bool FetchAndActivate(double cache = 0) {
    std::optional<bool> fetched, activated;
    RemoteConfig::FetchAsync(cache, [&](bool ok) {
      fetched = ok;
      RemoteConfig::ActivateAsync([&](bool a) { activated = a; });
    });
    EXPECT_FALSE(fetched.has_value()) << "answers come on the main thread in a later frame";
    // A deadline by the wall clock: a loaded machine may keep the worker waiting for a while.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!activated && std::chrono::steady_clock::now() < deadline) {
      engine.Tick(0.01);
      if (!activated) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return fetched.value_or(false);
  }
};

TEST_F(RemoteConfigTest, DefaultsUntilAFetchIsActivated) {
  RemoteConfig::SetDefaults({{"ab", "[]"}, {"cross_promo", "[]"}});
  RemoteConfig::SetSource(Write("remote.json", R"({"ab":"[{\"type\":\"cross_promo\"}]","number":5})"));
  EXPECT_EQ(RemoteConfig::GetString("ab"), "[]");
  EXPECT_TRUE(FetchAndActivate());
  EXPECT_EQ(RemoteConfig::GetString("ab"), R"([{"type":"cross_promo"}])");
  EXPECT_EQ(RemoteConfig::GetString("cross_promo"), "[]");
  EXPECT_EQ(RemoteConfig::GetString("number"), "5");
  EXPECT_EQ(RemoteConfig::GetString("missing"), "");
}

TEST_F(RemoteConfigTest, AFailedFetchKeepsTheValuesAndSaysWhy) {
  RemoteConfig::SetDefaults({{"ab", "[]"}});
  for (std::string source :
       {(folder.path / "absent.json").string(), Write("bad.json", "[1,2]"), std::string()}) {
    RemoteConfig::SetSource(source);
    LogCapture log;
    EXPECT_FALSE(FetchAndActivate()) << source;
    EXPECT_TRUE(log.Contains("[RemoteConfig] Fetch failed")) << source;
    EXPECT_EQ(RemoteConfig::GetString("ab"), "[]");
  }
}

TEST_F(RemoteConfigTest, AFetchWithinTheCacheExpirationIsAnsweredFromTheCache) {
  std::string path = Write("remote.json", R"({"ab":"one"})");
  RemoteConfig::SetSource(path);
  ASSERT_TRUE(FetchAndActivate(2));
  Write("remote.json", R"({"ab":"two"})");
  EXPECT_TRUE(FetchAndActivate(2));
  EXPECT_EQ(RemoteConfig::GetString("ab"), "one");
  Run(2.5);
  EXPECT_TRUE(FetchAndActivate(2));
  EXPECT_EQ(RemoteConfig::GetString("ab"), "two");
}

TEST_F(RemoteConfigTest, HttpSourcesAreFetchedOffTheMainThread) {
  int server = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(server, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(server, 1), 0);
  socklen_t len = sizeof addr;
  getsockname(server, reinterpret_cast<sockaddr*>(&addr), &len);
  std::thread serve([server] {
    int c = accept(server, nullptr, nullptr);
    char buf[1024];
    (void)!recv(c, buf, sizeof buf, 0);
    std::string body = R"({"ab":"from http"})";
    std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n" + body;
    (void)!send(c, reply.data(), reply.size(), 0);
    close(c);
  });
  RemoteConfig::SetSource("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/config.json");
  EXPECT_TRUE(FetchAndActivate());
  serve.join();
  close(server);
  EXPECT_EQ(RemoteConfig::GetString("ab"), "from http");
}

// A server that accepts, then drips one byte of a never-ending answer every 100 ms until the client
// goes away.
struct DrippingServer {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  std::atomic<bool> stop{false};
  std::thread thread;
  std::string url;
  DrippingServer() {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(fd, 4);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/config.json";
    thread = std::thread([this] {
      while (!stop) {
        int c = accept(fd, nullptr, nullptr);
        if (c < 0) return;
        std::string reply = "HTTP/1.0 200 OK\r\n\r\n{\"ab\":\"" + std::string(100000, 'x');
        for (size_t i = 0; !stop && i < reply.size(); ++i) {
          if (send(c, &reply[i], 1, MSG_NOSIGNAL) != 1) break;
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        close(c);
      }
    });
  }
  ~DrippingServer() {
    stop = true;
    shutdown(fd, SHUT_RDWR);
    close(fd);
    thread.join();
  }
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A per-read time-out let a server dripping bytes hold a fetch for as long as it liked; the deadline
// covers the whole fetch, and a fetch in flight never holds up the main thread for long.
TEST_F(RemoteConfigTest, ADrippingServerCannotHoldTheFetchOrTheMainThread) {
  DrippingServer server;
  std::string out, error;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(sdk::FetchText(server.url, out, error, 0.6));
  EXPECT_LT(SecondsSince(start), 1.5);
  EXPECT_NE(error.find("timed out reading"), std::string::npos) << error;

  RemoteConfig::SetSource(server.url);
  std::optional<bool> first;
  RemoteConfig::FetchAsync(0, [&](bool ok) { first = ok; });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  start = std::chrono::steady_clock::now();
  RemoteConfig::FetchAsync(0, [](bool) {});  // a second fetch abandons the first
  EXPECT_LT(SecondsSince(start), 0.5);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  start = std::chrono::steady_clock::now();
  RemoteConfig::Reset();  // as at shutdown
  EXPECT_LT(SecondsSince(start), 0.5);
}

TEST(HttpResponse, OnlyAWholeAnswerWithStatus200GivesItsBody) {
  struct Case {
    std::string response;
    const char* body;  // nullptr: refused with `error`
    const char* error;
  };
  for (const Case& c : {
           Case{"HTTP/1.0 200 OK\r\nA: b\r\n\r\n{}", "{}", ""},
           Case{"HTTP/1.1 200\r\n\r\n", "", ""},
           Case{"HTTP/1.0 404 Not Found\r\n\r\nnope", nullptr, "HTTP status 404"},
           Case{"HTTP/1.0 2000 OK\r\n\r\n{}", nullptr, "malformed HTTP status line"},
           Case{"HTTP/1.0 20\r\n\r\n{}", nullptr, "malformed HTTP status line"},
           Case{"HTTP/1.0 2x0 OK\r\n\r\n{}", nullptr, "malformed HTTP status line"},
           Case{"HTTP/1.0 200 OK\r\n", nullptr, "malformed HTTP response"},
           Case{"HTTP/1.0\r\n\r\n", nullptr, "malformed HTTP status line"},
           Case{"SMTP 200\r\n\r\n", nullptr, "malformed HTTP response"},
           Case{"", nullptr, "malformed HTTP response"},
       }) {
    SCOPED_TRACE(c.response);
    std::string body = "untouched", error;
    EXPECT_EQ(sdk::ParseHttpResponse(c.response, body, error), c.body != nullptr);
    EXPECT_EQ(body, c.body ? c.body : "untouched");
    if (!c.body) {
      EXPECT_EQ(error, c.error);
    }
  }
}

}  // namespace
}  // namespace zarn
