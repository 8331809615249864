// Animator: a small state machine over the Animation on the same node. Each state plays one clip
// (at its own speed); a transition moves from a state (or from any state, when From is empty) to
// another when its trigger is set. A set trigger stays set until a transition consumes it, as
// game code expects when it fires a trigger a frame early. A state may name a Next state, entered
// when its clip has played to the end. Disabling the animator freezes the pose; enabling resumes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"

namespace zarn {

class Animation;

struct AnimatorState {
  std::string name;
  std::string clip;
  float speed = 1;
  std::string next;  ///< entered when a non-looping clip ends; empty: stay
  void VisitFields(FieldVisitor& v) {
    Visit(v, "Name", name);
    Visit(v, "Clip", clip);
    Visit(v, "Speed", speed);
    Visit(v, "Next", next);
  }
};

struct AnimatorTransition {
  std::string from;  ///< empty: from any state
  std::string to;
  std::string trigger;
  void VisitFields(FieldVisitor& v) {
    Visit(v, "From", from);
    Visit(v, "To", to);
    Visit(v, "Trigger", trigger);
  }
};

class Animator : public Component {
  ZARN_COMPONENT(Animator)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;

  /// A stable id for a trigger or state name (the same for every run of the program).
  static int StringToHash(std::string_view name);

  void AddState(AnimatorState state) { _states.push_back(std::move(state)); }
  void AddTransition(AnimatorTransition t) { _transitions.push_back(std::move(t)); }
  void SetDefaultState(std::string name) { _defaultState = std::move(name); }

  void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
  void SetTrigger(int id);
  void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
  void ResetTrigger(int id);
  /// Jumps to a state now, whatever the transitions say; false (logged) for an unknown state.
  bool Play(std::string_view state);
  bool Play(int stateId);
  std::string_view CurrentState() const;
  bool IsInState(std::string_view name) const { return CurrentState() == name; }
  bool IsInState(int id) const;
  /// Applies pending triggers now (Update does this every frame).
  void Evaluate();

 private:
  int FindState(int id) const;
  void Enter(int index);

  std::vector<AnimatorState> _states;
  std::vector<AnimatorTransition> _transitions;
  std::string _defaultState;
  std::vector<int> _stateIds, _triggerIds, _fromIds, _toIds;
  std::vector<int> _pending;  // set triggers
  int _current = -1;
  Ref<Animation> _animation;  // a sibling component, which can be removed before this one
};

}  // namespace zarn
