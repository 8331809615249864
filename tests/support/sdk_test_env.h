// A clean world for tests of the service stand-ins: a fresh engine with a manual clock, an empty
// in-memory store, every stand-in service reset, and no data folder unless a test asks for one.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/log/log.h"
#include "engine/prefs/prefs.h"
#include "sdk/ads/test_ad_network.h"
#include "sdk/attribution/attribution_client.h"
#include "sdk/common/local_time.h"
#include "sdk/common/main_thread.h"
#include "sdk/common/service_log.h"
#include "sdk/facebook/facebook_sdk.h"
#include "sdk/firebase/crash_log.h"
#include "sdk/firebase/firebase_analytics.h"
#include "sdk/firebase/firebase_app.h"
#include "sdk/firebase/remote_config.h"
#include "sdk/gameanalytics/game_analytics_sdk.h"

namespace zarn::test {

inline void ResetSdk() {
  Log::SetStderrEnabled(false);
  Prefs::ResetForTests();
  sdk::MainThread::Clear();
  sdk::TestAdNetwork::Reset();
  sdk::FirebaseApp::Reset();
  sdk::FirebaseAnalytics::Reset();
  sdk::RemoteConfig::Reset();
  sdk::FacebookSdk::Reset();
  sdk::GameAnalyticsSdk::Reset();
  sdk::AttributionClient::Reset();
  sdk::CrashReportLog::Reset();
  sdk::ServiceLog::ClearRecent();
  sdk::ServiceLog::SetDataFolder("");
  sdk::LocalClock::SetNowForTests(nullptr);
  Random::InitState(12345);
}

struct SdkTest : ::testing::Test {
  SdkTest() { ResetSdk(); }
  ~SdkTest() override {
    ResetSdk();
    Log::SetStderrEnabled(true);
  }
  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
  /// A new run of the app: the engine and all it held go; the store and the data folder stay.
  void Relaunch() {
    engine.reset();
    engine = std::make_unique<Engine>();
  }
  /// Runs frames of `dt` seconds until `seconds` have passed.
  void Run(double seconds, double dt = 0.05) {
    for (double t = 0; t + 1e-9 < seconds; t += dt) engine->Tick(dt);
  }
  void Frames(int n, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i) engine->Tick(dt);
  }
  Node* NewNode(const char* name) { return engine->CreateNode(name); }
};

/// A temporary data folder, removed afterwards.
struct TempDataFolder {
  std::filesystem::path path;
  TempDataFolder() {
    path = std::filesystem::temp_directory_path() / ("zarn_studio_" + std::to_string(::getpid()) + "_" +
                                                     std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(path);
    sdk::ServiceLog::SetDataFolder(path.string());
  }
  ~TempDataFolder() {
    sdk::ServiceLog::SetDataFolder("");
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

}  // namespace zarn::test
