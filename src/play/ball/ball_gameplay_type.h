// The rolling ball: a visual that spins while waiting and rolls while running, a trail that wobbles
// behind it and sparkles around it; when it is hit it is swapped for a shattered copy whose pieces
// fall apart under physics, and a reset puts every piece back where it was recorded at Init.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/tween/tween.h"
#include "play/ball/gameplay_type.h"

namespace zarn {

class Material;
class MeshRenderer;
class ParticleSystem;
class ProtectBallCollider;
class Rigidbody;
class Texture;

class BallGameplayType : public Component, public IGameplayType {
  ZARN_COMPONENT(BallGameplayType)
 public:
  Ref<Node> Visual;  ///< the intact ball's visible part; it is what spins
  Ref<ProtectBallCollider> Collider;
  Ref<Node> BrokenBall;  ///< children with rigid bodies, inactive until the ball is hit
  Ref<ParticleSystem> ParticleTrail;
  Ref<ParticleSystem> FirefliesParticle;
  float Time = 0.6f;  ///< seconds per full turn of the visual
  Ref<zarn::MeshRenderer> MeshRenderer;
  std::shared_ptr<Material> DefaultMaterial;
  Color UntexturedColor{1.0f, 0.82f, 0.2f, 1};  ///< the plain ball's colour, as its material is authored
  std::shared_ptr<Material> FeverStoppingMeshRenderer;

  void VisitFields(FieldVisitor& v) override;
  void OnDestroy() override;

  void Init() override;
  void PlayWaitingAnim() override;
  void PlayGameplayAnim() override;
  void StopGameplayAnim() override;
  void PlayLostAnim() override;
  void PlayWinAnim() override {}
  void Reset() override;
  void ResetOnRewardedWatched() override;
  void SetDefaultMaterial() override;
  void SetFeverStoppingSharedMaterial() override;
  Node* GetVariantObject() override { return &GetNode(); }

  /// Sets the main texture of both looks (shared materials: every ball drawn with them changes). A
  /// textured skin brings its own colours, so the plain look turns white under it and back to
  /// `UntexturedColor` without one.
  void ChangeMaterialTexture(std::shared_ptr<Texture> texture);

  const std::vector<Vec3>& BrokenBallPositions() const { return _brokenBallPositions; }
  const std::vector<Quat>& BrokenBallRotations() const { return _brokenBallRotations; }

 private:
  void KillVisualTweens();
  void ResetPieces(bool kinematic, bool rotations);
  void ResetParticles(bool play);

  std::vector<Vec3> _brokenBallPositions;
  std::vector<Quat> _brokenBallRotations;
  float _trailX = 180, _trailY = -20;
  Tween _trailXTween, _trailYTween;
};

}  // namespace zarn
