// A clean world for tests of the service stand-ins: a fresh engine with a manual clock (and with it
// fresh stand-in services), an empty in-memory store, and no data folder unless a test asks for one.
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
#include "sdk/common/service_log.h"

namespace zarn::test {

// The stand-ins and what the game keeps of them live in the test's engine, fresh with it. What is
// left is process-wide: the log's echo, the prefs store (one file), the stand-ins' data folder and the
// random stream.
inline void ResetSdk() {
  Log::SetStderrEnabled(false);
  Prefs::ResetForTests();
  sdk::ServiceLog::SetDataFolder("");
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
