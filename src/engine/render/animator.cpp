/*
 * Chooses which clip the sibling Animation plays. Triggers collect in a pending list; Evaluate
 * matches them against the transitions in order, and each match goes through Play to Enter, which
 * sets the clip's speed and starts it. Names are compared mostly by hash, so callers may keep ids
 * instead of strings.
 */
#include "engine/render/animator.h"

#include <algorithm>

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/log/log.h"
#include "engine/render/animation.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(Animator);

int Animator::StringToHash(std::string_view name) {
  uint32_t h = 2166136261u;  // FNV-1a
  // The cast makes the result the same whether char is signed or not. Ids can be negative: the
  // empty name gives -2128831035.
  for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return static_cast<int>(h);
}

void Animator::VisitFields(FieldVisitor& v) {
  Visit(v, "States", _states);
  Visit(v, "Transitions", _transitions);
  Visit(v, "DefaultState", _defaultState);
}

void Animator::Awake() { _animation = GetNode().GetComponent<Animation>(); }

void Animator::OnEnable() {
  if (_animation) _animation->SetPaused(false);
}

void Animator::OnDisable() {
  if (_animation) _animation->SetPaused(true);
}

void Animator::Start() {
  // A state entered before Start is kept.
  if (_current < 0) {
    if (!_defaultState.empty())
      Play(_defaultState);
    else if (!_states.empty())
      Play(_states[0].name);
  }
}

int Animator::FindState(int id) const {
  for (size_t i = 0; i < _states.size(); ++i)
    if (StringToHash(_states[i].name) == id) return static_cast<int>(i);
  return -1;
}

void Animator::SetTrigger(int id) {
  // Setting a trigger twice before it is consumed counts once and keeps its first place in the
  // order.
  if (std::find(_pending.begin(), _pending.end(), id) == _pending.end()) _pending.push_back(id);
}

void Animator::ResetTrigger(int id) { std::erase(_pending, id); }

bool Animator::Play(std::string_view state) {
  int i = FindState(StringToHash(state));
  if (i < 0) {
    Log::Error("Animator", GetNode().Name() + ": no state named '" + std::string(state) + "'");
    return false;
  }
  Enter(i);
  return true;
}

bool Animator::Play(int id) {
  int i = FindState(id);
  if (i < 0) {
    Log::Error("Animator", GetNode().Name() + ": no state with id " + std::to_string(id));
    return false;
  }
  Enter(i);
  return true;
}

void Animator::Enter(int index) {
  _current = index;
  // Looked up again in case the Animation was added after Awake or replaced.
  if (!_animation) _animation = GetNode().GetComponent<Animation>();
  const AnimatorState& s = _states[index];
  // A state without a clip leaves the Animation as it was, so an earlier clip plays on.
  if (_animation && !s.clip.empty()) {
    _animation->SetSpeed(s.clip, s.speed);
    _animation->Play(s.clip);
    // Entering a state while disabled shows its first pose and holds it until OnEnable.
    _animation->SetPaused(!IsActiveAndEnabled());
  }
}

std::string_view Animator::CurrentState() const {
  return _current >= 0 ? std::string_view(_states[_current].name) : std::string_view{};
}

bool Animator::IsInState(int id) const { return _current >= 0 && StringToHash(_states[_current].name) == id; }

void Animator::Evaluate() {
  // At most one transition per trigger per frame, in the order the triggers were set.
  for (size_t p = 0; p < _pending.size();) {
    int trigger = _pending[p];
    const AnimatorTransition* taken = nullptr;
    for (const AnimatorTransition& t : _transitions) {
      if (StringToHash(t.trigger) != trigger) continue;
      // The first fitting transition wins, so list specific ones before those from any state.
      if (!t.from.empty() && (_current < 0 || t.from != _states[_current].name)) continue;
      taken = &t;
      break;
    }
    if (taken && Play(taken->to)) {
      // Erasing moves the next trigger to `p`, so `p` stays. That trigger is judged from the new
      // state: with A to B on "go" and B to C on "hit", both pending, one call goes from A to C.
      _pending.erase(_pending.begin() + static_cast<long>(p));
      continue;
    }
    ++p;
  }
  // Only a Once clip ends by itself; looping, ping-pong and clamped clips keep playing and reach
  // Next only after a Stop.
  if (_current >= 0 && _animation && !_states[_current].next.empty() && !_animation->IsPlaying())
    Play(_states[_current].next);
}

void Animator::Update() { Evaluate(); }

}  // namespace zarn
