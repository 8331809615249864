/*
 * Runs the frame: Tick advances the clocks, then alternates system callbacks, hook list passes and
 * routine phases, and drains the destroy queues near the end. AddToLists files an enabled
 * component under its hooks and queues its Start; RemoveFromLists leaves null holes, which Compact
 * closes once no pass is running over that slot. DestroyNow and DestroyComponentNow disable first,
 * then call OnDestroy, then free. The Time functions work on the clock of the engine in g_current.
 */
#include "engine/core/engine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/log/log.h"

namespace zarn {
namespace {
Engine* g_current = nullptr;
constexpr int kUpdate = 0, kFixed = 1, kLate = 2, kFocus = 3;
// Indexed by the slot constants above, so both orders must match. _lists, _listDepth and
// Component::_listIndex hold one entry per slot and must grow with this table.
constexpr uint32_t kSlotBits[4] = {kHookUpdate, kHookFixedUpdate, kHookLateUpdate, kHookFocusPause};
}  // namespace

// Makes an engine current for the length of a call into it, then restores whichever was.
class Engine::CurrentScope {
 public:
  explicit CurrentScope(Engine* e) : _saved(g_current) { g_current = e; }
  ~CurrentScope() { g_current = _saved; }
  CurrentScope(const CurrentScope&) = delete;
  CurrentScope& operator=(const CurrentScope&) = delete;

 private:
  Engine* _saved;
};

Engine::Engine() {
  _previous = g_current;
  g_current = this;
  _pendingStart.reserve(256);
  SetActiveScene(CreateScene("Main"));
}

Engine::~Engine() {
  // Teardown runs component hooks that reach "the current engine": make that this one, even when
  // another engine was created since.
  Engine* current = g_current;
  g_current = this;
  // DestroyNow takes the root out of _roots, which ends the loop. Testing the vector again each
  // time also covers a root that an OnDestroy hook adds meanwhile.
  for (auto& s : _scenes) {
    while (!s->_roots.empty()) DestroyNow(s->_roots.back().get());
  }
  _routines.StopAll();
  _scenes.clear();
  for (auto& [order, sys] : _systems) sys->OnShutdown();
  // Off the list before it goes, so a state's destructor finds only the states made before it.
  while (!_states.empty()) {
    std::unique_ptr<StateBase> last = std::move(_states.back().holder);
    _states.pop_back();
    last.reset();
  }
  g_current = current == this ? _previous : current;
}

Engine& Engine::Get() {
  if (!g_current) {
    std::fputs("fatal: no engine is running\n", stderr);
    std::abort();
  }
  return *g_current;
}

Engine* Engine::Current() { return g_current; }

Scene* Engine::CreateScene(std::string name) {
  _scenes.push_back(std::make_unique<Scene>(std::move(name)));
  return _scenes.back().get();
}

void Engine::SetActiveScene(Scene* scene) { _activeScene = scene; }

Scene* Engine::FindScene(std::string_view name) const {
  for (auto& s : _scenes)
    if (s->Name() == name) return s.get();
  return nullptr;
}

void Engine::SetSceneActivated(Scene* scene, bool activated) {
  if (scene->_activated == activated) return;
  scene->_activated = activated;
  // Indexed because hooks run by the activation may add roots and reallocate the vector. A root
  // with _activeSelf false stays inactive even in an activated scene.
  for (size_t i = 0; i < scene->_roots.size(); ++i) {
    Node* r = scene->_roots[i].get();
    r->SetActiveInHierarchy(activated && r->_activeSelf);
  }
}

void Engine::UnloadScene(Scene* scene) {
  while (!scene->_roots.empty()) DestroyNow(scene->_roots.back().get());
  for (auto it = _scenes.begin(); it != _scenes.end(); ++it) {
    if (it->get() == scene) {
      _scenes.erase(it);
      break;
    }
  }
  // Losing the active scene falls back to the oldest one left, or to null when none is.
  if (_activeScene == scene) _activeScene = _scenes.empty() ? nullptr : _scenes.front().get();
}

Node* Engine::CreateNode(std::string name, Node* parent, Scene* scene) {
  // A parent's scene wins over the `scene` argument. Without a parent, either `scene` or the
  // active scene must be non-null, because target is dereferenced below.
  Scene* target = parent ? parent->_scene : (scene ? scene : _activeScene);
  std::unique_ptr<Node> node(new Node(std::move(name), target));
  Node* raw = node.get();
  raw->_parent = parent;
  if (parent) {
    parent->_children.push_back(std::move(node));
  } else {
    target->_roots.push_back(std::move(node));
  }
  bool parentActive = parent ? parent->_activeInHierarchy : target->_activated;
  // Activity comes from the parent, or from the scene for a root, so a node made in a held-back
  // scene stays inactive until SetSceneActivated.
  raw->_activeInHierarchy = parentActive;
  return raw;
}

void Engine::Destroy(Node* node) {
  if (!node || node->_destroyed) return;
  // Marked at once so a second Destroy is ignored, but the node stays in the tree and its
  // components keep receiving hooks until DestroyPending.
  node->_destroyed = true;
  _pendingNodes.emplace_back(node);
}

void Engine::Destroy(Component* component) {
  if (!component || component->_destroying) return;
  // Unlike a node, a component is not marked here. It can be queued twice before
  // DestroyComponentNow sets _destroying.
  _pendingComponents.emplace_back(component);
}

void Engine::DestroyImmediate(Node* node) {
  if (!node) return;
  // DestroyNow raises _walkDepth while it calls OnDestroy, so a call from such a hook is refused
  // here instead of freeing nodes the walk still stands on.
  if (WalkingTree()) {
    Log::Error("Engine", "DestroyImmediate of '" + node->Name() + "' refused while the tree is being walked");
    return;
  }
  DestroyNow(node);
}

void Engine::DestroyNow(Node* node) {
  node->_destroyed = true;
  // Deactivation comes before the walk so that OnDisable precedes OnDestroy.
  if (node->_activeInHierarchy) node->SetActiveInHierarchy(false);
  // OnDestroy, children first, on every component that ever woke.
  struct Walk {
    static void Run(Node* n) {
      for (size_t i = 0; i < n->_children.size(); ++i) Run(n->_children[i].get());
      for (size_t i = 0; i < n->_components.size(); ++i) {
        Component* c = n->_components[i].get();
        if (c->_destroying) continue;
        // Set before the hook runs: from here on Activate refuses the component and Destroy
        // ignores it, so OnDestroy cannot bring it back or queue it again.
        c->_destroying = true;
        if (c->_awoken) c->OnDestroy();
      }
    }
  };
  ++_walkDepth;
  Walk::Run(node);
  --_walkDepth;
  std::unique_ptr<Node> owned;
  // Ownership moves to `owned` first, so the subtree is already out of the tree when its
  // destructors run.
  node->DetachFromParent(owned);
  owned.reset();
}

void Engine::DestroyComponentNow(Component* c) {
  if (c->_destroying) return;
  // Must precede _destroying and OnDestroy: it takes the component off the lists and runs
  // OnDisable while the object is still whole.
  Component::Internal::Deactivate(*c);
  c->_destroying = true;
  if (c->_awoken) c->OnDestroy();
  Node* n = c->_node;
  // Searched only after the hooks, which may have changed the vector. The erase frees c, so
  // nothing may use it afterwards.
  for (auto it = n->_components.begin(); it != n->_components.end(); ++it) {
    if (it->get() == c) {
      n->_components.erase(it);
      break;
    }
  }
}

void Engine::DestroyPending() {
  // Destroying may queue more destruction (OnDestroy destroying others): a few rounds settle it.
  for (int round = 0; round < 8 && (!_pendingNodes.empty() || !_pendingComponents.empty()); ++round) {
    // Size is read again on each turn, so entries queued during a loop are handled by that loop.
    // Components queued by the node loop wait for the next round, and what the eighth round leaves
    // stays queued for the next frame.
    for (size_t i = 0; i < _pendingComponents.size(); ++i)
      if (Component* c = _pendingComponents[i].Get()) DestroyComponentNow(c);
    _pendingComponents.clear();
    for (size_t i = 0; i < _pendingNodes.size(); ++i)
      if (Node* n = _pendingNodes[i].Get()) DestroyNow(n);
    _pendingNodes.clear();
  }
}

void Engine::AddToLists(Component* c) {
  for (int slot = 0; slot < 4; ++slot) {
    if (!(c->_hooks & kSlotBits[slot])) continue;
    c->_listIndex[slot] = static_cast<int32_t>(_lists[slot].items.size());
    _lists[slot].items.push_back(c);
  }
  // A component starts once in its life. The index check keeps it from being queued twice while it
  // waits.
  if (!c->_started && c->_startIndex < 0) {
    c->_startIndex = static_cast<int32_t>(_pendingStart.size());
    _pendingStart.push_back(c);
  }
}

void Engine::RemoveFromLists(Component* c) {
  for (int slot = 0; slot < 4; ++slot) {
    int32_t idx = c->_listIndex[slot];
    if (idx < 0) continue;
    // The entry is nulled, not erased, because a running pass counts by index. Compact follows at
    // once only when no pass is active on this slot.
    _lists[slot].items[idx] = nullptr;
    ++_lists[slot].holes;
    c->_listIndex[slot] = -1;
    if (_listDepth[slot] == 0) Compact(slot);
  }
  if (c->_startIndex >= 0) {
    _pendingStart[c->_startIndex] = nullptr;
    c->_startIndex = -1;
  }
}

void Engine::Compact(int slot) {
  HookList& l = _lists[slot];
  if (l.holes == 0) return;
  size_t out = 0;
  for (size_t i = 0; i < l.items.size(); ++i) {
    Component* c = l.items[i];
    if (!c) continue;
    // Each survivor's stored index must follow its move. For example, [A, null, B] becomes [A, B]
    // and B's index goes from 2 to 1.
    c->_listIndex[slot] = static_cast<int32_t>(out);
    l.items[out++] = c;
  }
  l.items.resize(out);
  l.holes = 0;
}

template <class F>
void Engine::RunList(int slot, F&& call) {
  // The depth holds back Compact, also across nested passes, so positions stay fixed. A component
  // disabled and enabled again during the pass lands past n and is next called in a later pass.
  ++_listDepth[slot];
  // Components added during the pass wait for the next one.
  size_t n = _lists[slot].items.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = _lists[slot].items[i];
    if (c) call(c);
  }
  if (--_listDepth[slot] == 0) Compact(slot);
}

void Engine::RunPendingStarts() {
  // Start may enable more components; they start in the same pass.
  for (size_t i = 0; i < _pendingStart.size(); ++i) {
    Component* c = _pendingStart[i];
    if (!c) continue;
    // Cleared before Start, so a Start that disables its own component does not touch this entry
    // through RemoveFromLists.
    c->_startIndex = -1;
    if (c->_started || !c->_onLists) continue;
    c->_started = true;
    c->Start();
  }
  _pendingStart.clear();
}

void Engine::FixedStep() {
  _time.inFixedStep = true;
  // Advanced before the hooks, so FixedUpdate sees the time at the end of its step.
  _time.fixedTime += _time.fixedDeltaTime;
  ++_time.fixedStepCount;
  RunPendingStarts();
  RunList(kFixed, [](Component* c) { c->FixedUpdate(); });
  for (auto& [order, s] : _systems) s->OnPhysicsStep(_time.fixedDeltaTime);
  _routines.RunPhysicsPhase();
  _time.inFixedStep = false;
  // The step runs with one length throughout: a new one takes effect between steps.
  if (_time.heldFixedDeltaTime > 0) {
    _time.fixedDeltaTime = _time.heldFixedDeltaTime;
    _time.heldFixedDeltaTime = 0;
  }
}

void Engine::Tick(double realSeconds) {
  CurrentScope current(this);
  if (realSeconds < 0) realSeconds = 0;
  ++_time.frameCount;
  _time.tickSeconds = realSeconds;
  _time.unscaledDeltaTime = static_cast<float>(realSeconds);
  _time.unscaledTime += realSeconds;
  // The cap applies after scaling and bounds the fixed steps of one frame. With a cap of 0.1, a 2
  // second hitch at scale 0.5 yields 0.1, not 1.0; the unscaled clock still takes the full 2
  // seconds.
  double scaled = std::min(realSeconds * _time.timeScale, static_cast<double>(_time.maximumDeltaTime));
  _time.deltaTime = static_cast<float>(scaled);
  _time.time += scaled;

  for (auto& [order, s] : _systems) s->OnFrameBegin();
  RunPendingStarts();

  _time.accumulator += scaled;
  // Tolerates rounding that leaves the accumulator a hair short of a step. With steps of 0.02, an
  // accumulator of 0.05 runs two steps and carries 0.01 into the next frame.
  const double eps = 1e-9;
  while (_time.fixedDeltaTime > 0 && _time.accumulator + eps >= _time.fixedDeltaTime) {
    _time.accumulator -= _time.fixedDeltaTime;
    FixedStep();
  }
  for (auto& [order, s] : _systems) s->OnAfterFixedSteps();

  RunPendingStarts();
  RunList(kUpdate, [](Component* c) { c->Update(); });
  _routines.RunFramePhase();
  for (auto& [order, s] : _systems) s->OnAfterUpdate();
  // A component enabled during Update is started here, gets LateUpdate this frame and its first
  // Update in the next one.
  RunPendingStarts();
  RunList(kLate, [](Component* c) { c->LateUpdate(); });
  for (auto& [order, s] : _systems) s->OnRender();
  _routines.RunEndOfFramePhase();
  DestroyPending();
  for (auto& [order, s] : _systems) s->OnFrameEnd();
}

void Engine::SendApplicationFocus(bool hasFocus) {
  CurrentScope current(this);
  // Focus and pause share one slot, so a class overriding just one of the hooks is called for both
  // and the other falls to the empty base version.
  RunList(kFocus, [hasFocus](Component* c) { c->OnApplicationFocus(hasFocus); });
  for (auto& [order, s] : _systems) s->OnApplicationFocus(hasFocus);
}

void Engine::SendApplicationPause(bool paused) {
  CurrentScope current(this);
  RunList(kFocus, [paused](Component* c) { c->OnApplicationPause(paused); });
  for (auto& [order, s] : _systems) s->OnApplicationPause(paused);
}

void Engine::AddSystem(EngineSystem* system, int order) {
  _systems.emplace_back(order, system);
  // Stable, so systems of equal order keep the order they were added in: A(0), B(0), then C(-1)
  // gives C, A, B. Do not add or remove systems from a system callback, since the phases iterate
  // over this vector.
  std::stable_sort(_systems.begin(), _systems.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

void Engine::RemoveSystem(EngineSystem* system) {
  std::erase_if(_systems, [system](const auto& p) { return p.second == system; });
}

size_t Engine::UpdateListSize() const { return _lists[kUpdate].items.size() - _lists[kUpdate].holes; }

// Time reads the current engine.
float Time::GameTime() {
  const TimeState& t = Engine::Get().TimeData();
  // Inside a fixed step, game time means the fixed clock, so the same code works from FixedUpdate
  // and Update.
  return static_cast<float>(t.inFixedStep ? t.fixedTime : t.time);
}
double Time::GameTimeExact() { return Engine::Get().TimeData().time; }
float Time::DeltaTime() {
  const TimeState& t = Engine::Get().TimeData();
  return t.inFixedStep ? t.fixedDeltaTime : t.deltaTime;
}
float Time::UnscaledDeltaTime() { return Engine::Get().TimeData().unscaledDeltaTime; }
float Time::UnscaledTime() { return static_cast<float>(Engine::Get().TimeData().unscaledTime); }
// The sum of the seconds passed to Tick, so it stands still within a frame.
double Time::RealtimeSinceStartup() { return Engine::Get().TimeData().unscaledTime; }
float Time::FixedTime() { return static_cast<float>(Engine::Get().TimeData().fixedTime); }
float Time::FixedDeltaTime() { return Engine::Get().TimeData().fixedDeltaTime; }
// During a step the new length is held until FixedStep ends. The floor turns 0 into 0.0001, which
// keeps Tick's loop advancing and lets a held value of 0 mean that none is waiting.
void Time::SetFixedDeltaTime(float s) {
  TimeState& t = Engine::Get().TimeData();
  (t.inFixedStep ? t.heldFixedDeltaTime : t.fixedDeltaTime) = std::max(s, 0.0001f);
}
float Time::TimeScale() { return Engine::Get().TimeData().timeScale; }
// Negative scales become 0, which freezes scaled time while frames, Update and the unscaled clock
// go on.
void Time::SetTimeScale(float s) { Engine::Get().TimeData().timeScale = std::max(s, 0.0f); }
float Time::MaximumDeltaTime() { return Engine::Get().TimeData().maximumDeltaTime; }
void Time::SetMaximumDeltaTime(float s) { Engine::Get().TimeData().maximumDeltaTime = std::max(s, 0.0001f); }
int Time::TargetFrameRate() { return Engine::Get().TimeData().targetFrameRate; }
void Time::SetTargetFrameRate(int fps) { Engine::Get().TimeData().targetFrameRate = fps; }
uint64_t Time::FrameCount() { return Engine::Get().TimeData().frameCount; }
uint64_t Time::FixedStepCount() { return Engine::Get().TimeData().fixedStepCount; }
bool Time::InFixedStep() { return Engine::Get().TimeData().inFixedStep; }

}  // namespace zarn
