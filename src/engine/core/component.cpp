/*
 * Moves a component between dormant and live. Activate wakes it once, registers its hooks and
 * calls OnEnable; Deactivate reverses the last two and stops routines. SetEnabled goes through
 * this pair only while the node is active in the hierarchy.
 */
#include "engine/core/component.h"

#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/log/log.h"

namespace zarn {

Component::~Component() {
  if (Engine* e = Engine::Current()) {
    // Routines started with an explicit segment outlive a disable, so some may remain although the
    // component has left the lists.
    if (_onLists) e->RemoveFromLists(this);
    if (_routineCount > 0) e->Routines().StopAllOf(this);
  }
}

bool Component::IsActiveAndEnabled() const {
  return _enabled && !_destroying && _node && _node->ActiveInHierarchy();
}

void Component::SetEnabled(bool enabled) {
  if (_enabled == enabled) return;
  _enabled = enabled;
  if (!_node || !_node->ActiveInHierarchy()) return;
  if (enabled) {
    Internal::Activate(*this);
  } else {
    Internal::Deactivate(*this);
  }
}

void Component::Internal::Activate(Component& c) {
  if (c._destroying) return;
  if (!c._awoken) {
    c._awoken = true;
    c.Awake();
  }
  // Awake is user code: it may have disabled, destroyed or already activated this component, so
  // the conditions are tested again after it.
  if (!c._enabled || c._onLists || c._destroying || !c._node->ActiveInHierarchy()) return;
  // Set before OnEnable, so that a hook disabling its own component gets a full Deactivate.
  c._onLists = true;
  if (Engine* e = Engine::Current()) e->AddToLists(&c);
  c.OnEnable();
}

void Component::Internal::Deactivate(Component& c) {
  if (!c._onLists) return;
  c._onLists = false;
  if (Engine* e = Engine::Current()) {
    e->RemoveFromLists(&c);
    if (c._routineCount > 0) e->Routines().StopAllOf(&c, true);
  }
  c.OnDisable();
}

RoutineHandle Component::StartRoutine(Routine routine) {
  if (!IsActiveAndEnabled()) {
    Log::Warning("Routine", std::string("cannot start a routine on inactive ") + TypeName() + " of '" +
                                (_node ? _node->Name() : std::string("?")) + "'");
    return {};
  }
  return Engine::Get().Routines().Start(std::move(routine), this, Segment::Frame);
}

RoutineHandle Component::StartRoutine(Routine routine, Segment segment) {
  return Engine::Get().Routines().Start(std::move(routine), this, segment, false);
}

bool Component::IsRoutineRunning(RoutineHandle handle) const {
  Engine* e = Engine::Current();
  return e && e->Routines().IsRunning(handle);
}

void Component::StopRoutine(RoutineHandle handle) {
  if (Engine* e = Engine::Current()) e->Routines().Stop(handle);
}

void Component::StopAllRoutines() {
  if (_routineCount > 0 && Engine::Current()) Engine::Current()->Routines().StopAllOf(this);
}

}  // namespace zarn
