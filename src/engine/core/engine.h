// The engine: scenes, the frame loop, time, hook lists, routines, deferred destruction and the state of
// the modules above the core (State<T>). One engine is current at a time (Engine::Get); it is current
// while it ticks, so engines side by side (tests, the runner, a replay) never read each other's state.
// Frame order: input -> fixed steps (FixedUpdate, physics, contacts, physics routines) -> Update ->
// frame routines -> after-update systems (tweens) -> LateUpdate -> render -> end-of-frame routines
// -> deferred destruction.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/routine_scheduler.h"
#include "engine/core/time.h"

namespace zarn {

/// A module above the core (input, physics, tweens, audio, render) plugged into the frame loop.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void OnFrameBegin() {}               ///< input is polled here
  virtual void OnPhysicsStep(float /*dt*/) {}  ///< after FixedUpdate; contacts are delivered here
  virtual void OnAfterFixedSteps() {}          ///< after the frame's fixed steps, before Update
  virtual void OnAfterUpdate() {}              ///< after Update and frame routines (tweens)
  virtual void OnRender() {}
  virtual void OnFrameEnd() {}  ///< after end-of-frame routines and destruction
  virtual void OnApplicationFocus(bool /*hasFocus*/) {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnShutdown() {}  ///< the engine is going away; its scenes are gone already
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& Get();
  static Engine* Current();

  // Scenes.
  Scene* CreateScene(std::string name);
  Scene* ActiveScene() const { return _activeScene; }
  void SetActiveScene(Scene* scene);
  size_t SceneCount() const { return _scenes.size(); }
  Scene* SceneAt(size_t i) const { return _scenes[i].get(); }
  Scene* FindScene(std::string_view name) const;
  /// Held-back scenes keep their nodes inactive until activated.
  void SetSceneActivated(Scene* scene, bool activated);
  void UnloadScene(Scene* scene);

  // Nodes.
  /// New node under `parent`, or a root of the active scene (or `scene`) when parent is null.
  Node* CreateNode(std::string name, Node* parent = nullptr, Scene* scene = nullptr);
  /// Destroys at the end of the frame.
  void Destroy(Node* node);
  void Destroy(Component* component);
  /// Destroys now; refused while the tree is being walked.
  void DestroyImmediate(Node* node);
  size_t PendingDestroyCount() const { return _pendingNodes.size() + _pendingComponents.size(); }

  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (auto& s : _scenes)
      for (auto& r : s->_roots)
        if (T* t = r->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (auto& s : _scenes)
      for (auto& r : s->_roots) r->GetComponentsInChildren<T>(out, includeInactive);
    return out;
  }

  // Frame loop.
  /// Advances one frame by `realSeconds` of wall-clock time.
  void Tick(double realSeconds);
  void SendApplicationFocus(bool hasFocus);
  void SendApplicationPause(bool paused);
  void RequestQuit() { _quitRequested = true; }
  bool QuitRequested() const { return _quitRequested; }

  /// Systems are called in `order` (lower first) within each phase; the engine does not own them.
  void AddSystem(EngineSystem* system, int order = 0);
  void RemoveSystem(EngineSystem* system);

  /// The engine's instance of a module's state (screen, input, audio, physics world, ...), made on
  /// first use with `T()` or `T(Engine&)`. States go after the scenes and systems' shutdown, in
  /// reverse order of creation, so components can still reach them while they are destroyed.
  template <class T>
  T& State() {
    const void* key = &StateKey<T>::tag;
    for (auto& s : _states)
      if (s.key == key) return static_cast<StateHolder<T>&>(*s.holder).value;
    auto holder = std::make_unique<StateHolder<T>>(*this);
    T& value = holder->value;
    _states.push_back({key, std::move(holder)});
    return value;
  }
  /// The state if it was made already, else null.
  template <class T>
  T* FindState() const {
    for (auto& s : _states)
      if (s.key == &StateKey<T>::tag) return &static_cast<StateHolder<T>&>(*s.holder).value;
    return nullptr;
  }

  TimeState& TimeData() { return _time; }
  RoutineScheduler& Routines() { return _routines; }
  /// Starts a routine the engine itself owns (its own machinery, such as scene loads): it runs until
  /// it ends or the engine goes. Game code starts its routines on a component, which owns them.
  RoutineHandle StartRoutine(Routine routine, Segment segment = Segment::Frame) {
    return _routines.Start(std::move(routine), nullptr, segment);
  }
  /// Components on the Update list (for benchmarks and tests).
  size_t UpdateListSize() const;
  bool WalkingTree() const { return _walkDepth > 0; }

  // Bookkeeping called by Node and Component.
  struct Internal;

 private:
  friend struct Internal;
  friend class Node;
  friend class Component;

  struct StateBase {
    virtual ~StateBase() = default;
  };
  template <class T>
  struct StateHolder final : StateBase {
    explicit StateHolder(Engine& e) requires std::is_constructible_v<T, Engine&> : value(e) {}
    explicit StateHolder(Engine&) requires(!std::is_constructible_v<T, Engine&>) : value() {}
    T value;
  };
  template <class T>
  struct StateKey {
    static inline const char tag = 0;
  };
  struct StateEntry {
    const void* key;
    std::unique_ptr<StateBase> holder;
  };
  class CurrentScope;

  struct HookList {
    std::vector<Component*> items;
    size_t holes = 0;
  };
  void AddToLists(Component* c);
  void RemoveFromLists(Component* c);
  void RunPendingStarts();
  template <class F>
  void RunList(int slot, F&& call);
  void Compact(int slot);
  void FixedStep();
  void DestroyPending();
  void DestroyNow(Node* node);
  void DestroyComponentNow(Component* c);

  TimeState _time;
  RoutineScheduler _routines{_time};
  std::vector<std::unique_ptr<Scene>> _scenes;
  Scene* _activeScene = nullptr;
  HookList _lists[4];
  int _listDepth[4] = {0, 0, 0, 0};
  std::vector<Component*> _pendingStart;
  std::vector<Ref<Node>> _pendingNodes;
  std::vector<Ref<Component>> _pendingComponents;
  std::vector<std::pair<int, EngineSystem*>> _systems;
  int _walkDepth = 0;
  bool _quitRequested = false;
  Engine* _previous = nullptr;
  std::vector<StateEntry> _states;  // declared last: destroyed after everything above
};

}  // namespace zarn
