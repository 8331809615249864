#include "sdk/firebase/remote_config.h"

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
    // Short frames: the wait for the worker must not itself use up a cache expiration of game time.
    while (!activated && std::chrono::steady_clock::now() < deadline) {
      engine->Tick(0.0001);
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
  std::string many = "{";
  for (size_t i = 0; i <= sdk::kMaxRemoteConfigValues; ++i) many += "\"k" + std::to_string(i) + "\": 1,";
  many.back() = '}';
  for (std::string source : {(folder.path / "absent.json").string(), Write("bad.json", "[1,2]"),
                             Write("many.json", many), std::string()}) {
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

// Addresses go to the platform's HTTP client, on the worker; without one they fail with a reason.
TEST_F(RemoteConfigTest, HttpSourcesGoThroughThePlatformClientOffTheMainThread) {
  RemoteConfig::SetSource("http://127.0.0.1:1/config.json");
  EXPECT_FALSE(FetchAndActivate());
  ASSERT_EQ(sdk::ServiceLog::Find("firebase", "remote_config_fetch_failed").size(), 1u);
  EXPECT_EQ(sdk::ServiceLog::Find("firebase", "remote_config_fetch_failed")[0].params["error"],
            "no HTTP client on this platform");

  const std::thread::id mainThread = std::this_thread::get_id();
  std::thread::id clientThread;
  std::string asked;
  sdk::SetHttpClient(
      [&](const std::string& url, double, const std::atomic<bool>*, std::string& out, std::string&) {
        clientThread = std::this_thread::get_id();
        asked = url;
        out = R"({"ab":"from http"})";
        return true;
      });
  EXPECT_TRUE(FetchAndActivate());
  sdk::SetHttpClient(nullptr);
  EXPECT_EQ(asked, "http://127.0.0.1:1/config.json");
  EXPECT_NE(clientThread, mainThread);
  EXPECT_EQ(RemoteConfig::GetString("ab"), "from http");
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A fetch that no server answers in time (the platform's client waits out its deadline or a cancel)
// never holds up the main thread: a second fetch abandons it, and so does the shutdown. The
// deadline itself is the client's, tested with hostile servers in tests/platform/net.
TEST_F(RemoteConfigTest, AFetchInFlightHoldsNeitherASecondFetchNorTheShutdown) {
  std::atomic<int> waiting{0};
  sdk::SetHttpClient([&](const std::string&, double timeoutSeconds, const std::atomic<bool>* cancel,
                         std::string&, std::string& error) {
    ++waiting;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (std::chrono::steady_clock::now() < until && !(cancel && cancel->load()))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    error = "no answer";
    return false;
  });
  RemoteConfig::SetSource("http://127.0.0.1:1/config.json");
  RemoteConfig::FetchAsync(0, [](bool) {});
  while (waiting == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  auto start = std::chrono::steady_clock::now();
  RemoteConfig::FetchAsync(0, [](bool) {});  // a second fetch abandons the first
  EXPECT_LT(SecondsSince(start), 0.5);
  while (waiting < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  start = std::chrono::steady_clock::now();
  engine.reset();  // the engine goes, and its fetch with it
  EXPECT_LT(SecondsSince(start), 0.5);
  sdk::SetHttpClient(nullptr);
}

}  // namespace
}  // namespace zarn
