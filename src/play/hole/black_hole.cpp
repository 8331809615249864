/*
 * Passes control between the level, the steering and fever. Init finds the touch controller and
 * has to run before Resume, Pause or PreventTouch can affect steering. Fever calls back into
 * OnFeverStarted and OnFeverStopped, which switch reach, radii and size together.
 */
#include "play/hole/black_hole.h"

#include "engine/core/component_registry.h"
#include "engine/physics/collider.h"
#include "engine/render/animation.h"
#include "engine/tween/tweens.h"
#include "play/attraction/gravity_well.h"
#include "play/fever/fever.h"
#include "play/hole/black_hole_touch_controller.h"
#include "play/play_host.h"
#include "play/triggers/black_hole_animation_killer.h"
#include "util/game_events.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(BlackHole);

void BlackHole::VisitFields(FieldVisitor& v) {
  Visit(v, "Attractor", Attractor);
  Visit(v, "Fever", FeverRef);
  Visit(v, "AnimKiller", AnimKiller);
  Visit(v, "ColliderSwitchCollider", ColliderSwitchCollider);
  Visit(v, "FeverAnimKillerRadius", FeverAnimKillerRadius);
  Visit(v, "HoleAnimation", HoleAnimation);
}

void BlackHole::Init() {
  _touchController = GetNode().GetComponent<BlackHoleTouchController>();
  if (_touchController) _touchController->Init();
}

void BlackHole::Resume() {
  // Pause leaves _touchPrevented alone, so a block set earlier still holds after resuming.
  if (_touchController) _touchController->SetEnabled(!_touchPrevented);
  if (FeverRef) FeverRef->Reset();
  if (Attractor) Attractor->StopFever();
}

void BlackHole::Pause() {
  if (_touchController) _touchController->SetEnabled(false);
  if (FeverRef) FeverRef->StopFever();
  // Fever::StopFever does nothing when no fever runs, so the attractor is reset here directly as
  // well.
  if (Attractor) Attractor->StopFever();
}

void BlackHole::PreventTouch(bool prevent) {
  if (_touchController) _touchController->SetEnabled(!prevent);
  _touchPrevented = prevent;
}

void BlackHole::OnObjectDestroyed(Vec3 scale) {
  IPlayHost* host = IPlayHost::Current();
  // Among a physics step's contacts: the gauge fills, and a fever starts, at the game's events point.
  if (host && host->GameState() == State::Playing && FeverRef)
    GameEvents::Raise({GameEventKind::Swallowed, {}, 0, scale});
}

void BlackHole::OnFeverStarted() {
  if (Attractor) Attractor->StartFever();
  if (AnimKiller) AnimKiller->SetColliderRadius(FeverAnimKillerRadius);
  if (ColliderSwitchCollider) ColliderSwitchCollider->SetRadius(FeverColliderRadius);
  Tweens::Scale(&GetNode(), FeverScale, 0.8f).SetEase(Ease::OutElastic);
}

// Must undo each change OnFeverStarted makes: pull, killer radius, switch radius (0.112 back to
// 0.08) and scale (3 back to 1.5).
void BlackHole::OnFeverStopped() {
  if (Attractor) Attractor->StopFever();
  if (AnimKiller) AnimKiller->ResetColliderRadius();
  if (ColliderSwitchCollider) ColliderSwitchCollider->SetRadius(NormalColliderRadius);
  Tweens::Scale(&GetNode(), NormalScale, 0.4f).SetEase(Ease::InElastic);
}

}  // namespace zarn
