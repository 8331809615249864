/*
 * Starts the game scene load with activation held back, then runs the start-up processes beside a
 * time-out. Whichever finishes first marks the loading flow complete and calls OpenGameScreen,
 * which allows activation unless consent is still awaited. Update then releases the scene once it
 * is built, and the load callback hides the boot view, finds the game controller and runs the
 * queued actions.
 */
#include "game/boot/kovel_loader.h"

#include "engine/assets/scene_manager.h"
#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/log/log.h"
#include "engine/tween/tweens.h"
#include "engine/ui/slider.h"
#include "game/flow/game_controller.h"
#include "services/consent_data_controller.h"
#include "util/kovel_coroutine.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(KovelLoader);

void KovelLoader::VisitFields(FieldVisitor& v) {
  Visit(v, "GameSceneIndex", GameSceneIndex);
  Visit(v, "Loaders", Loaders);
  Visit(v, "Progress", Progress);
  Visit(v, "ConsentDataController", ConsentDataControllerRef);
  Visit(v, "DelaySceneLoad", DelaySceneLoad);
  Visit(v, "CrossPromoDebugText", CrossPromoDebugText);
}

void KovelLoader::Awake() { EngineSlot<KovelLoader>::Take(this); }

void KovelLoader::OnDestroy() { EngineSlot<KovelLoader>::Release(this); }

void KovelLoader::Start() {
  _startTime = Time::GameTimeExact();
  _sceneLoadOperation = GameSceneName.empty() ? SceneManager::LoadSceneAsync(GameSceneIndex)
                                              : SceneManager::LoadSceneAsync(GameSceneName);
  _sceneLoadOperation->allowSceneActivation = false;
  if (_sceneLoadOperation->Failed()) Log::Error("KovelLoader", "the game scene cannot be loaded");
  KovelCoroutine::AfterAsyncOperation(this, _sceneLoadOperation, [this] { OnLoadSceneAsyncDone(); });
  _timeoutCoroutine = KovelCoroutine::RunDelayed(this, TimeoutSeconds, [this] {
    // Cleared first because OpenGameScreen stops whatever routine this handle names, and here that
    // would be the one now running.
    _timeoutCoroutine = {};
    _isLoadingFlowCompleted = true;
    OpenGameScreen();
  });
  if (Slider* bar = Progress.Get()) {
    Ref<Slider> ref(bar);
    // The bar follows a fixed 1.5-second tween, not the real load progress. InCirc starts slowly:
    // halfway through, the value is only about 0.13.
    Tweens::Value(0, 1, 1.5f, [ref](float t) {
      if (Slider* s = ref.Get()) s->SetValue(t);
    }).SetEase(Ease::InCirc);
  }
  for (const std::string& kind : Loaders) {
    std::unique_ptr<IKovelLoaderProcess> process = MakeLoaderProcess(kind);
    if (!process) {
      Log::Error("KovelLoader", "unknown start-up process " + kind);
      continue;
    }
    _tasks.push_back(process->Run(*this));
    _processes.push_back(std::move(process));
  }
  StartRoutine(WaitForProcesses());
}

// The tasks are members: a routine's by-value parameters are not safe across its waits here.
Routine KovelLoader::WaitForProcesses() {
  co_await WaitUntil([this] {
    // An empty task list counts as done, so with no processes the flow moves straight on.
    for (auto& t : _tasks)
      if (!t->IsDone()) return false;
    return true;
  });
  for (auto& t : _tasks)
    if (t->Failed()) {
      Log::Error("KovelLoader", "a start-up process failed, the time-out opens the game: " + t->Error());
      co_return;
    }
  // The time-out keeps running through this delay and can cut it short: processes done at 4 s with
  // a 3 s delay still open at about 5 s.
  if (DelaySceneLoad > 0) co_await WaitForSecondsRealtime(DelaySceneLoad);
  if (_timeoutCoroutine) StopRoutine(_timeoutCoroutine);
  _timeoutCoroutine = {};
  _isLoadingFlowCompleted = true;
  OpenGameScreen();
}

void KovelLoader::OpenGameScreen() {
  if (!_isLoadingFlowCompleted) return;
  // Nothing here retries after this return, so OpenGameScreen must be called again once the answer
  // is in.
  if (ConsentDataController* consent = ConsentDataControllerRef.Get(); consent && consent->IsConsentWaiting)
    return;
  if (_timeoutCoroutine) StopRoutine(_timeoutCoroutine);
  _timeoutCoroutine = {};
  _activationAllowed = true;
}

// Activation waits for the scene to be built, so the hook has run on its nodes before they wake.
void KovelLoader::Update() {
  if (!_activationAllowed || _activationSent || !_sceneLoadOperation) return;
  Scene* scene = BuiltGameScene();
  if (!scene) return;
  _activationSent = true;
  _sceneLoadOperation->allowSceneActivation = true;
}

Scene* KovelLoader::BuiltGameScene() {
  if (!_sceneLoadOperation || !_sceneLoadOperation->Built()) return nullptr;
  Scene* scene = _sceneLoadOperation->GetScene();
  if (scene && !_builtSceneSeen) {
    // Set before the hook runs, so a hook that calls BuiltGameScene itself does not start a second
    // time.
    _builtSceneSeen = true;
    if (BeforeActivation) BeforeActivation(*scene);
  }
  return scene;
}

void KovelLoader::OnLoadSceneAsyncDone() {
  if (_handedOver) return;
  Scene* scene = _sceneLoadOperation->GetScene();
  if (!scene) {
    Log::Error("KovelLoader", "the game scene did not load");
    return;
  }
  _handedOver = true;
  _handOverTime = Time::GameTimeExact() - _startTime;
  std::vector<Ref<Node>> view;
  for (size_t i = 0; i < GetNode().ChildCount(); ++i) view.emplace_back(GetNode().Child(i));
  // The view disappears at once but is destroyed a second later, through Refs because a child may
  // be gone by then. The loader's own node stays.
  for (auto& child : view) child->SetActive(false);
  KovelCoroutine::RunDelayed(this, 1, [view] {
    for (auto& child : view)
      if (Node* n = child.Get()) Engine::Get().Destroy(n);
  });
  SceneManager::SetActiveScene(scene);
  for (size_t i = 0; i < scene->RootCount() && !_manager; ++i)
    _manager = scene->Root(i)->GetComponentInChildren<GameController>(true);
  if (_manager)
    _manager->OnGameSceneLoaded();
  else
    Log::Error("KovelLoader", "the game scene has no GameController");
  // _handedOver is already true, so an action that calls WhenGameSceneActive runs its new action
  // immediately instead of queueing it.
  auto actions = std::move(_whenActive);
  _whenActive.clear();
  for (auto& a : actions) a();
}

void KovelLoader::WhenGameSceneActive(std::function<void()> action) {
  if (_handedOver) return action();
  _whenActive.push_back(std::move(action));
}

// Checks the latest stage first because earlier flags stay set. Ready means the flow is complete
// but activation is not yet allowed, as while consent is awaited.
BootState KovelLoader::State() const {
  if (_handedOver) return BootState::HandedOver;
  if (_activationAllowed) return BootState::Activating;
  return _isLoadingFlowCompleted ? BootState::Ready : BootState::Loading;
}

}  // namespace zarn
