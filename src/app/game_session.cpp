#include "app/game_session.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "ads/video_ads_max.h"
#include "engine/assets/paths.h"
#include "engine/assets/scene_manager.h"
#include "engine/core/random.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/render/render_system.h"
#include "game/boot/kovel_loader.h"
#include "game/flow/game_controller.h"
#include "game/runtime/level.h"
#include "platform/net/http_fetch.h"
#include "sdk/ads/test_ad_network.h"
#include "sdk/firebase/remote_config.h"
#include "services/consent_data_controller.h"
#include "services/studio_services.h"
#include "util/kovel_coroutine.h"

namespace zarn {

namespace {

constexpr double kBootFrame = 1.0 / 60;
// A harness boot that has not handed over by then never will (the time-out is 5 s).
constexpr double kBootLimitSeconds = 30;

// Countries where the ad service's consent dialog applies: the EEA, the UK and Switzerland.
constexpr std::string_view kConsentRegions[] = {
    "AT", "BE", "BG", "HR", "CY", "CZ", "DK", "EE", "FI", "FR", "DE", "GR", "HU", "IS", "IE", "IT",
    "LV", "LI", "LT", "LU", "MT", "NL", "NO", "PL", "PT", "RO", "SK", "SI", "ES", "SE", "GB", "CH"};

// "de_DE.UTF-8" -> "DE"; empty when the locale names no territory.
std::string LocaleRegion() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (!v || !*v) continue;
    std::string_view locale(v);
    const size_t us = locale.find('_');
    if (us == std::string_view::npos || locale.size() < us + 3) return {};
    return {char(std::toupper(locale[us + 1])), char(std::toupper(locale[us + 2]))};
  }
  return {};
}

// The desktop has no ad service to ask, so the region stands in for its verdict; an unknown region
// leaves it undetermined, where the question is never asked.
sdk::ConsentDialogState ConsentStateFor(const std::string& region) {
  if (region.empty()) return sdk::ConsentDialogState::Unknown;
  for (std::string_view r : kConsentRegions)
    if (r == region) return sdk::ConsentDialogState::Applies;
  return sdk::ConsentDialogState::DoesNotApply;
}

// Remote values: the build's source, else ZARN_REMOTE_CONFIG (a file or an http:// address), else
// "remote_config.json" in the data folder when there is one.
void ChooseRemoteConfigSource() {
  if (const char* env = std::getenv("ZARN_REMOTE_CONFIG"); env && *env) {
    sdk::RemoteConfig::SetSource(env);
  } else if (sdk::RemoteConfig::Source().empty()) {
    const std::string file = Paths::Data("remote_config.json");
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
      sdk::RemoteConfig::SetSource(file);
    } else if (ec) {
      Log::Error("Session", "cannot examine " + file + " (" + ec.message() + "); it is not used");
    }
  }
  Log::Info("Session", "remote configuration from " + (sdk::RemoteConfig::Source().empty()
                                                           ? std::string("nowhere (defaults)")
                                                           : sdk::RemoteConfig::Source()));
}

// A level asked for by number is played, a bonus level too: the controller would skip a saved one.
void KeepBonusLevel(Scene& scene) {
  for (size_t i = 0; i < scene.RootCount(); ++i)
    if (auto* game = scene.Root(i)->GetComponentInChildren<GameController>(true))
      game->ContinueBonusLevelAfterKill = false;
}

// Other scenes (render and UI test scenes) have no game to boot.
bool LoadPlainScene(const std::string& name) {
  Scene* scene = SceneManager::LoadScene(name);
  if (!scene) return false;
  SceneManager::SetActiveScene(scene);
  return true;
}

}  // namespace

GameSession::~GameSession() {
  if (!_started) return;
  if (SessionHook::Current) SessionHook::Current->Ending(_engine);
  _engine.RemoveSystem(&_autoSave);
  Prefs::Save();
}

bool GameSession::Start(const SessionOptions& given) {
  if (!given.dataDir.empty()) Paths::SetDataFolder(given.dataDir);
  Prefs::Open(Paths::Data("prefs.json"));
  SessionOptions options = given;
  if (SessionHook::Current) SessionHook::Current->BeforeScene(options);
  _engine.AddSystem(&_autoSave, 1000);
  _started = true;
  if (options.seed) Random::InitState(*options.seed);
  if (options.level) Prefs::SetInt(GameController::LevelPrefKey, *options.level);
  sdk::SetHttpClient([](const std::string& url, double timeoutSeconds, const std::atomic<bool>* cancel,
                        std::string& out, std::string& error) {
    net::HttpLimits limits;
    limits.totalSeconds = timeoutSeconds;
    limits.cancel = cancel;
    return net::HttpGet(url, limits, out, error);
  });
  StudioServices::PrepareBoot();
  ChooseRemoteConfigSource();
  const std::string region = options.region.empty() ? LocaleRegion() : options.region;
  sdk::TestAdNetwork::Script().consentDialogState = ConsentStateFor(region);
  sdk::TestAdNetwork::Script().interactive = options.playerClosesAds;
  // A player in a window sees the service take a moment to put a video up, as a phone's does.
  if (options.playerClosesAds) sdk::TestAdNetwork::Script().showLatency = 0.4;

  if (options.scene != "Game") {
    if (LoadPlainScene(options.scene)) return true;
    Log::Error("Session", "cannot load scene " + options.scene);
    return false;
  }
  Scene* boot = SceneManager::LoadScene("Boot");
  KovelLoader* loader = KovelLoader::Instance();
  if (!boot || !loader) {
    Log::Error("Session", "cannot load the boot scene");
    return false;
  }
  SceneManager::SetActiveScene(boot);
  loader->GameSceneName = options.scene;
  if (options.level && *options.level < 0) loader->BeforeActivation = KeepBonusLevel;
  loader->WhenGameSceneActive([this, options] {
    if (SessionHook::Current) SessionHook::Current->AfterStart(_engine, options);
  });
  if (!options.bootBeforeFirstFrame) return true;

  // Harness runs start in the game: the boot runs here, the consent question answered at once.
  for (double t = 0; t < kBootLimitSeconds; t += kBootFrame) {
    if (KovelLoader::Instance() && KovelLoader::Instance()->State() == BootState::HandedOver) return true;
    if (options.stopRequested && options.stopRequested()) return true;  // the caller's loop stops and saves
    if (options.consentAnswer != ConsentAnswer::Wait)
      AnswerConsent(options.consentAnswer == ConsentAnswer::Yes);
    _engine.Tick(kBootFrame);
    // The remote fetch runs in real time on a worker: ticks that outran it would let the
    // time-out open the game before the remote values arrive. Without a source nothing is fetched.
    if (!sdk::RemoteConfig::Source().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Log::Error("Session", "the boot scene did not hand over to the game");
  return false;
}

void GameSession::AnswerConsent(bool yes) {
  ConsentDataController* consent =
      KovelLoader::Instance() ? KovelLoader::Instance()->ConsentDataControllerRef.Get() : nullptr;
  if (consent && consent->IsConsentWaiting && consent->ConsentScreen &&
      consent->ConsentScreen->GetNode().ActiveSelf())
    yes ? consent->OnConsentOfDataGiven() : consent->OnConsentOfDataRefused();
}

void FrameTimes::Add(double ms) {
  ++frames;
  totalMs += ms;
  worstMs = std::max(worstMs, ms);
}

std::string HeadlessReportJson(const SessionOptions& options, double seconds, const FrameTimes& times,
                               const RenderStats& render, bool saved) {
  nlohmann::ordered_json report;
  report["scene"] = options.scene;
  report["seconds"] = seconds;
  if (GameController* game = GameController::Instance()) {
    report["state"] = StateName(game->GameState());
    report["level"] = game->CurrentLevel();
    if (Level* level = game->LevelRef.Get()) {
      report["levelPlayed"] = level->CurrentMeta().Level;
      report["ballZ"] = level->BallZ;
      report["speed"] = level->Speed;
      report["pieces"] = level->Pieces.size();
    }
  }
  report["frames"] = times.frames;
  report["frameMsMean"] = times.frames > 0 ? times.totalMs / times.frames : 0.0;
  report["frameMsWorst"] = times.worstMs;
  report["drawCalls"] = render.drawCalls;
  report["instances"] = render.instances;
  report["liveBodies"] = Physics::LiveBodyCount();
  report["dataFolder"] = Paths::DataFolder();
  report["saved"] = saved;
  // The scene and the folder come from the command line, which need not be UTF-8.
  return report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace zarn
