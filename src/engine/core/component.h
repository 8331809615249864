// Component: behaviour attached to a Node. The engine calls its hooks in this order: Awake (once, when
// first active), OnEnable, Start (once, before its first Update or FixedUpdate), then every physics
// step FixedUpdate and every frame Update and LateUpdate, OnDisable when it or its node stops being
// active, OnDestroy last. A component is only put on the list of a per-frame hook that its class
// overrides, so thousands of hook-less components cost nothing per frame. Hooks must be public.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "engine/core/field_visitor.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace zarn {

class Node;
class Collider;
struct Collision;
class Engine;

enum HookBits : uint32_t {
  kHookUpdate = 1u << 0,
  kHookFixedUpdate = 1u << 1,
  kHookLateUpdate = 1u << 2,
  kHookFocusPause = 1u << 3,
};

class Component : public Object {
 public:
  ~Component() override;

  Node& GetNode() const { return *_node; }
  bool Enabled() const { return _enabled; }
  void SetEnabled(bool enabled);
  /// Enabled and its node active in the hierarchy.
  bool IsActiveAndEnabled() const;
  uint32_t Hooks() const { return _hooks; }
  virtual const char* TypeName() const = 0;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationFocus(bool /*hasFocus*/) {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  /// The node's layer changed (physics re-filters its colliders).
  virtual void OnLayerChanged() {}
  /// The node (or an ancestor of it) got a new parent.
  virtual void OnTransformParentChanged() {}

  /// Scene-data fields of this component type.
  virtual void VisitFields(FieldVisitor& /*v*/) {}

  /// Starts a routine hosted by this component; it runs to its first wait before this returns.
  /// It stops when the component is disabled, deactivated or destroyed. Refused (empty handle,
  /// logged) when the component's node is inactive.
  RoutineHandle StartRoutine(Routine routine);
  /// Starts a routine owned by this component in `segment` (per frame, or per physics step). It
  /// runs whether the component is enabled or not and stops only when the component is destroyed.
  RoutineHandle StartRoutine(Routine routine, Segment segment);
  bool IsRoutineRunning(RoutineHandle handle) const;
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

  // Engine bookkeeping.
  struct Internal {
    static void Activate(Component& c);    // Awake once, then OnEnable and hook lists
    static void Deactivate(Component& c);  // OnDisable, off the hook lists, routines stopped
  };

 protected:
  Component() = default;

 private:
  friend class Node;
  friend class Engine;
  friend class RoutineScheduler;
  Node* _node = nullptr;  // raw: the node owns its components
  uint32_t _hooks = 0;
  bool _enabled = true;
  bool _awoken = false;
  bool _started = false;
  bool _onLists = false;  // OnEnable ran and hooks are registered
  bool _destroying = false;
  int _routineCount = 0;
  int32_t _listIndex[4] = {-1, -1, -1, -1};
  int32_t _startIndex = -1;
};

template <class T>
constexpr uint32_t HookMaskOf() {
  uint32_t m = 0;
  if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) m |= kHookUpdate;
  if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) m |= kHookFixedUpdate;
  if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) m |= kHookLateUpdate;
  if constexpr (!std::is_same_v<decltype(&T::OnApplicationFocus), void (Component::*)(bool)> ||
                !std::is_same_v<decltype(&T::OnApplicationPause), void (Component::*)(bool)>)
    m |= kHookFocusPause;
  return m;
}

}  // namespace zarn

/// Declares a component's type name inside its class body.
#define ZARN_COMPONENT(Type)                                  \
 public:                                                      \
  static constexpr const char* kTypeName = #Type;             \
  const char* TypeName() const override { return kTypeName; } \
                                                              \
 private:
