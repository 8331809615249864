#include "sdk/firebase/remote_config.h"

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>

#include "engine/assets/json.h"
#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "sdk/build_settings.h"
#include "sdk/common/main_thread.h"
#include "sdk/common/service_log.h"

namespace zarn::sdk {
namespace {

using Values = std::map<std::string, std::string, std::less<>>;

// The whole fetch, connect to last byte.
constexpr double kFetchSeconds = 5;

// One per engine. The engine's answer queue, which the worker posts into, is made first, so it goes
// after this state, whose destructor stops the worker: no worker outlives its engine.
struct State {
  State() : answers(MainThread::Current()) {}
  MainThread::Queue* answers;
  std::string source{build::kRemoteConfigSource};
  Values defaults;
  Values active;
  Values fetched;
  bool hasFetched = false;  // fetched values not yet activated
  double lastFetchTime = -1;
  std::thread worker;
  std::shared_ptr<std::atomic<bool>> cancel;  // the worker's: set to stop it within 50 ms
  // A fetch still in flight is abandoned, never waited out: a second fetch and the engine's end
  // take at most a poll slice.
  void StopWorker() {
    if (cancel) cancel->store(true);
    if (worker.joinable()) worker.join();
  }
  ~State() { StopWorker(); }
};

State& S() { return Engine::Get().State<State>(); }

double Now() {
  Engine* e = Engine::Current();
  return e ? e->TimeData().unscaledTime : 0;
}

}  // namespace

bool ParseRemoteConfigValues(const std::string& text, std::map<std::string, std::string, std::less<>>& out,
                             std::string& error) {
  // Into sorted maps: an insertion-ordered object looks each new key up in a list, so a payload of
  // many keys would hold the worker (and the exit that waits for it) for minutes.
  constexpr int kMaxDepth = 64;
  if (JsonNestingDepth(text, kMaxDepth) > kMaxDepth) {
    error = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
    return false;
  }
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text, nullptr, true, true);
  } catch (const nlohmann::json::exception& e) {
    error = e.what();
    return false;
  }
  if (!doc.is_object()) {
    error = "not a JSON object";
    return false;
  }
  if (doc.size() > kMaxRemoteConfigValues) {
    error = std::to_string(doc.size()) + " values, more than the " + std::to_string(kMaxRemoteConfigValues) +
            " a payload may hold";
    return false;
  }
  for (auto it = doc.begin(); it != doc.end(); ++it)
    out[it.key()] = it.value().is_string()
                        ? it.value().get<std::string>()
                        : it.value().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return true;
}

void RemoteConfig::SetSource(std::string source) { S().source = std::move(source); }
const std::string& RemoteConfig::Source() { return S().source; }

void RemoteConfig::SetDefaults(std::map<std::string, std::string> defaults) {
  // Copied into a map with a transparent comparator, which lets GetString search by string_view
  // without building a string.
  S().defaults = Values(defaults.begin(), defaults.end());
}

void RemoteConfig::FetchAsync(double cacheExpirationSeconds, std::function<void(bool)> done) {
  State& s = S();
  ServiceLog::Append("firebase", "remote_config_fetch", {{"source", s.source}});
  if (s.lastFetchTime >= 0 && Now() - s.lastFetchTime < cacheExpirationSeconds) {
    MainThread::Post([done] {
      if (done) done(true);
    });
    return;
  }
  if (s.source.empty()) {
    // Nothing to fetch from: the answer needs no worker, only the next frame.
    MainThread::Post([done] {
      Log::Warning("RemoteConfig", "Fetch failed: no remote configuration source is set");
      ServiceLog::Append("firebase", "remote_config_fetch_failed",
                         {{"error", "no remote configuration source is set"}});
      if (done) done(false);
    });
    return;
  }
  s.StopWorker();
  std::string source = s.source;
  s.cancel = std::make_shared<std::atomic<bool>>(false);
  auto fetch = [source, answers = s.answers, cancel = s.cancel, done] {
    auto values = std::make_shared<Values>();
    std::string text, error;
    bool ok = !source.empty() && FetchText(source, text, error, kFetchSeconds, cancel.get()) &&
              ParseRemoteConfigValues(text, *values, error);
    if (source.empty()) error = "no remote configuration source is set";
    MainThread::PostFromWorker(answers, [ok, error, values, done] {
      State& st = S();
      if (ok) {
        st.fetched = std::move(*values);
        st.hasFetched = true;
        st.lastFetchTime = Now();
      } else {
        Log::Warning("RemoteConfig", "Fetch failed: " + error);
      }
      ServiceLog::Append("firebase", ok ? "remote_config_fetched" : "remote_config_fetch_failed",
                         ok ? nlohmann::json{{"keys", st.fetched.size()}} : nlohmann::json{{"error", error}});
      if (done) done(ok);
    });
  };
  try {
    s.worker = std::thread(std::move(fetch));
  } catch (const std::system_error& e) {  // no thread to be had: the fetch fails, the defaults stay
    Log::Warning("RemoteConfig", std::string("Fetch failed: no worker thread: ") + e.what());
    MainThread::Post([done] {
      if (done) done(false);
    });
  }
}

void RemoteConfig::ActivateAsync(std::function<void(bool)> done) {
  State& s = S();
  bool activated = s.hasFetched;
  if (activated) {
    s.active = s.fetched;
    s.hasFetched = false;
  }
  ServiceLog::Append("firebase", "remote_config_activate", {{"activated", activated}});
  MainThread::Post([activated, done = std::move(done)] {
    if (done) done(activated);
  });
}

std::string RemoteConfig::GetString(std::string_view key) {
  State& s = S();
  // An activated empty text counts as found and hides the default.
  if (auto it = s.active.find(key); it != s.active.end()) return it->second;
  if (auto it = s.defaults.find(key); it != s.defaults.end()) return it->second;
  return {};
}

}  // namespace zarn::sdk
