/*
 * Switches the ball between its intact, rolling and shattered looks. Init must come first: it
 * records the pose of each broken piece, and ResetPieces later writes those poses back by index.
 * The waiting and rolling spins are endless tweens on the Visual node, so each animation kills the
 * one before it. The trail's sway is separate: it runs from Init until OnDestroy, and neither the
 * resets nor the animations stop it.
 */
#include "play/ball/ball_gameplay_type.h"

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/core/random.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/tween/tweens.h"
#include "play/triggers/protect_ball_collider.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(BallGameplayType);

namespace {

// Draws points in the cube until one lies inside the sphere, which keeps them evenly spread. About
// 52 in 100 are accepted, so two draws are typical.
Vec3 InsideUnitSphere() {
  for (;;) {
    Vec3 p{Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f)};
    if (p.x * p.x + p.y * p.y + p.z * p.z <= 1) return p;
  }
}

}  // namespace

void BallGameplayType::VisitFields(FieldVisitor& v) {
  Visit(v, "Visual", Visual);
  Visit(v, "Collider", Collider);
  Visit(v, "BrokenBall", BrokenBall);
  Visit(v, "ParticleTrail", ParticleTrail);
  Visit(v, "FirefliesParticle", FirefliesParticle);
  Visit(v, "Time", Time);
  Visit(v, "MeshRenderer", MeshRenderer);
  Visit(v, "DefaultMaterial", DefaultMaterial);
  Visit(v, "FeverStoppingMeshRenderer", FeverStoppingMeshRenderer);
  Visit(v, "UntexturedColor", UntexturedColor);
}

void BallGameplayType::OnDestroy() {
  // Both tweens loop without end and their callbacks capture this, so they must not outlive the
  // component.
  _trailXTween.Kill();
  _trailYTween.Kill();
}

void BallGameplayType::Init() {
  // Cleared so that a second Init records the poses afresh rather than appending to the old ones.
  _brokenBallPositions.clear();
  _brokenBallRotations.clear();
  if (Node* broken = BrokenBall.Get()) {
    for (size_t i = 0; i < broken->ChildCount(); ++i) {
      Node* piece = broken->Child(i);
      _brokenBallPositions.push_back(piece->LocalPosition());
      _brokenBallRotations.push_back(piece->LocalRotation());
      if (auto* body = piece->GetComponent<Rigidbody>()) body->SetKinematic(true);
    }
  }

  // The trail sways behind the ball: two angles swinging back and forth at different rates.
  _trailXTween.Kill();
  _trailYTween.Kill();
  // Set before the tweens are made, since these are the values they start from. X swings between
  // 180 and 220 in 1 s each way, Y between -20 and 20 in 0.4 s.
  _trailX = 180;
  _trailY = -20;
  _trailXTween = Tweens::To([this] { return _trailX; }, [this](float x) { _trailX = x; }, 220.0f, 1.0f)
                     .SetLoops(-1, LoopType::Yoyo)
                     .SetTarget(this);
  // Only this tween writes to the trail, with both angles in one go; the X tween just updates its
  // field.
  _trailYTween = Tweens::To([this] { return _trailY; }, [this](float y) { _trailY = y; }, 20.0f, 0.4f)
                     .SetLoops(-1, LoopType::Yoyo)
                     .SetTarget(this)
                     .OnUpdate([this] {
                       if (ParticleSystem* trail = ParticleTrail.Get())
                         trail->GetNode().SetLocalEulerAngles({_trailX, _trailY, 0});
                     });
}

void BallGameplayType::KillVisualTweens() {
  if (Node* visual = Visual.Get()) Tweens::Kill(visual);
}

void BallGameplayType::PlayWaitingAnim() {
  KillVisualTweens();
  if (Node* visual = Visual.Get()) {
    // A random tilt to begin with, so the waiting ball does not show the same side each time.
    visual->SetLocalEulerAngles(InsideUnitSphere() * 360.0f);
    Tweens::Rotate(visual, {0, 360, 0}, Time, RotateMode::WorldAxisAdd).SetEase(Ease::Linear).SetLoops(-1);
  }
  if (ParticleSystem* sparkles = FirefliesParticle.Get()) sparkles->Play();
}

void BallGameplayType::PlayGameplayAnim() {
  KillVisualTweens();
  if (Node* visual = Visual.Get()) {
    // Clears the tilt left from waiting, so the roll about the world X axis starts from a known
    // pose.
    visual->SetLocalRotation(Quat::Identity());
    Tweens::Rotate(visual, {360, 0, 0}, Time, RotateMode::WorldAxisAdd).SetEase(Ease::Linear).SetLoops(-1);
  }
  if (ParticleSystem* trail = ParticleTrail.Get()) trail->Play();
  if (ParticleSystem* sparkles = FirefliesParticle.Get()) sparkles->Play();
}

// Stops the spin only; trail and sparkles go on until a reset clears them.
void BallGameplayType::StopGameplayAnim() { KillVisualTweens(); }

void BallGameplayType::PlayLostAnim() {
  Node* visual = Visual.Get();
  Node* broken = BrokenBall.Get();
  if (visual) visual->SetActive(false);
  if (!broken) return;
  // The broken copy takes over the angle the ball had rolled to, so the swap does not show as a
  // jump.
  if (visual) broken->SetLocalRotation(visual->LocalRotation());
  broken->SetActive(true);
  ResetPieces(/*kinematic=*/false, /*rotations=*/false);
}

void BallGameplayType::ResetPieces(bool kinematic, bool rotations) {
  Node* broken = BrokenBall.Get();
  if (!broken) return;
  // Children added after Init have no recorded pose and are left alone; before Init nothing is
  // touched.
  const size_t n = std::min(broken->ChildCount(), _brokenBallPositions.size());
  for (size_t i = 0; i < n; ++i) {
    Node* piece = broken->Child(i);
    if (rotations)
      piece->SetLocalPose(_brokenBallPositions[i], _brokenBallRotations[i]);
    else
      piece->SetLocalPosition(_brokenBallPositions[i]);
    if (auto* body = piece->GetComponent<Rigidbody>()) {
      body->SetKinematic(kinematic);
      // A sleeping body would stay hanging in the air after it is freed.
      if (!kinematic) body->WakeUp();
    }
  }
}

void BallGameplayType::ResetParticles(bool play) {
  for (ParticleSystem* p : {ParticleTrail.Get(), FirefliesParticle.Get()}) {
    if (!p) continue;
    if (play) {
      p->Play();
    } else {
      // Clearing removes particles already in flight as well, which would otherwise linger where
      // the ball was lost.
      p->Stop(true, ParticleStopBehavior::StopEmittingAndClear);
    }
  }
}

void BallGameplayType::Reset() {
  ResetParticles(false);
  if (Node* visual = Visual.Get()) visual->SetActive(true);
  if (Node* broken = BrokenBall.Get()) broken->SetActive(false);
  ResetPieces(/*kinematic=*/true, /*rotations=*/true);
}

void BallGameplayType::ResetOnRewardedWatched() {
  // Differs from Reset only here: the particles start again at once instead of staying cleared
  // until the next animation.
  ResetParticles(true);
  if (Node* visual = Visual.Get()) visual->SetActive(true);
  if (Node* broken = BrokenBall.Get()) broken->SetActive(false);
  ResetPieces(/*kinematic=*/true, /*rotations=*/true);
}

void BallGameplayType::SetDefaultMaterial() {
  if (auto* r = MeshRenderer.Get()) r->SetSharedMaterial(DefaultMaterial);
}

void BallGameplayType::SetFeverStoppingSharedMaterial() {
  if (auto* r = MeshRenderer.Get()) r->SetSharedMaterial(FeverStoppingMeshRenderer);
}

void BallGameplayType::ChangeMaterialTexture(std::shared_ptr<Texture> texture) {
  if (DefaultMaterial) {
    DefaultMaterial->SetColor(texture ? Color{1, 1, 1, 1} : UntexturedColor);
    // Copied here because the fever material below needs the texture too; that last use moves it.
    DefaultMaterial->SetMainTexture(texture);
  }
  if (FeverStoppingMeshRenderer) FeverStoppingMeshRenderer->SetMainTexture(std::move(texture));
}

}  // namespace zarn
