// The boot scene's loader. It loads the game scene in the background with activation held back,
// runs the start-up processes side by side on the main thread (ads with the consent question,
// analytics, attribution, Firebase with remote configuration and the A/B tests), and lets the game
// scene appear once they have finished (plus DelaySceneLoad), or after a 5-second time-out, but
// never while the consent question waits for an answer. Then it clears the splash and hands over
// to the game controller. The boot scene stays loaded: the services it created live in it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "services/service_task.h"
#include "util/engine_slot.h"

namespace zarn {

class SceneLoadOperation;
class Scene;
class Slider;
class GameController;
class ConsentDataController;
class KovelLoader;

/// One start-up process: Run starts it and returns the task that completes when it is done.
class IKovelLoaderProcess {
 public:
  virtual ~IKovelLoaderProcess() = default;
  virtual ServiceTaskPtr Run(KovelLoader& loader) = 0;
};

/// MaxLoader, AnalyticsLoader, TenjinLoader, FirebaseLoader, FirebaseRemoteConfigABLoader; null
/// for any other name.
std::unique_ptr<IKovelLoaderProcess> MakeLoaderProcess(const std::string& kind);

enum class BootState { Loading, Ready, Activating, HandedOver };

class KovelLoader : public Component {
  ZARN_COMPONENT(KovelLoader)
 public:
  static constexpr float TimeoutSeconds = 5;
  /// The current engine's loader, or null.
  static KovelLoader* Instance() { return EngineSlot<KovelLoader>::Get(); }

  // Scene data.
  int GameSceneIndex = 1;
  std::vector<std::string> Loaders;  ///< process kinds, started in this order
  Ref<Slider> Progress;
  Ref<ConsentDataController> ConsentDataControllerRef;
  float DelaySceneLoad = 0;
  /// A text resource that replaces the remote "cross_promo" value (optional).
  std::string CrossPromoDebugText;

  /// Loads this scene by name instead of GameSceneIndex (the runner's --scene).
  std::string GameSceneName;
  /// Runs once the game scene is built, before anything reads it or it activates (the runner's
  /// bonus-level start).
  std::function<void(Scene&)> BeforeActivation;

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void OpenGameScreen();
  void OnLoadSceneAsyncDone();

  /// The held-back game scene once its nodes exist (inactive until activation, BeforeActivation run
  /// on it); else null.
  Scene* BuiltGameScene();
  /// Runs `action` once the game scene is active (now, if it already is).
  void WhenGameSceneActive(std::function<void()> action);
  BootState State() const;
  bool IsLoadingFlowCompleted() const { return _isLoadingFlowCompleted; }
  GameController* Manager() const { return _manager; }
  /// Seconds of game time from Start to the hand-over; negative before it.
  double HandOverTime() const { return _handOverTime; }

 private:
  Routine WaitForProcesses();

  std::shared_ptr<SceneLoadOperation> _sceneLoadOperation;
  std::vector<std::unique_ptr<IKovelLoaderProcess>> _processes;
  std::vector<ServiceTaskPtr> _tasks;
  bool _isLoadingFlowCompleted = false;
  RoutineHandle _timeoutCoroutine;
  bool _activationAllowed = false;
  bool _activationSent = false;
  bool _builtSceneSeen = false;
  bool _handedOver = false;
  double _startTime = 0;
  double _handOverTime = -1;
  GameController* _manager = nullptr;
  std::vector<std::function<void()>> _whenActive;
};

}  // namespace zarn
