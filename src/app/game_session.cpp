#include "app/game_session.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "ads/video_ads_max.h"
#include "engine/assets/paths.h"
#include "engine/assets/scene_manager.h"
#include "engine/core/random.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/render/render_system.h"
#include "game/flow/game_controller.h"
#include "game/runtime/level.h"
#include "sdk/ads/test_ad_network.h"
#include "services/studio_services.h"
#include "util/kovel_coroutine.h"

namespace zarn {

namespace {

// The controller reads the saved level when it wakes, so the scene is built held back (as the boot
// loader builds it) and the skip switched off before it activates.
Scene* LoadKeepingBonusLevel(const std::string& name) {
  auto op = SceneManager::LoadSceneAsync(name);
  op->allowSceneActivation = false;
  Engine& engine = Engine::Get();
  for (int i = 0; i < 10 && !op->Failed() && !op->Built(); ++i) engine.Tick(0);
  Scene* scene = op->GetScene();
  if (!scene || !op->Built()) return nullptr;
  for (size_t i = 0; i < scene->RootCount(); ++i)
    if (auto* game = scene->Root(i)->GetComponent<GameController>())
      game->ContinueBonusLevelAfterKill = false;
  op->allowSceneActivation = true;
  for (int i = 0; i < 10 && !op->IsDone(); ++i) engine.Tick(0);
  return op->IsDone() ? scene : nullptr;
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
  sdk::TestAdNetwork::Reset();  // a new engine: no ad of an earlier session is on screen
  StudioServices::Start();

  // A level asked for by number is played, a bonus level too (the game itself skips a saved one).
  Scene* scene = options.level && *options.level < 0 ? LoadKeepingBonusLevel(options.scene)
                                                     : SceneManager::LoadScene(options.scene);
  if (!scene) {
    Log::Error("Session", "cannot load scene " + options.scene);
    return false;
  }
  SceneManager::SetActiveScene(scene);
  if (GameController::Instance) {
    GameController::Instance->OnGameSceneLoaded();
    StartAds(GameController::Instance->Ads.Get());
  }
  if (SessionHook::Current) SessionHook::Current->AfterStart(_engine, options);
  return true;
}

void StartAds(VideoAdsMax* ads) {
  if (!ads) return;
  // The ad service starts first; the ads load once it is up, as the boot sequence's ad step does
  // after the consent step.
  Ref<VideoAdsMax> ref(ads);
  KovelCoroutine::AfterAsyncOperation(ads, ads->InitSdk(), [ref] {
    if (VideoAdsMax* a = ref.Get(); a && sdk::TestAdNetwork::IsInitialized()) a->LoadAds();
  });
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
  if (GameController* game = GameController::Instance) {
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
  return report.dump(2) + "\n";
}

}  // namespace zarn
