// The running character: an animator with idle, run and win states, and a ragdoll that takes over
// on death. While the ragdoll is off its bodies are kinematic and collide with nothing, so the
// runner never shoves what it passes (its trigger alone decides a hit); on death the animator stops,
// the bodies turn dynamic and are pushed forward, so the character tumbles on.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "play/ball/gameplay_type.h"

namespace zarn {

class Animator;
class Material;
class MeshRenderer;
class ProtectBallCollider;
class Rigidbody;
class Template;

class CocukAdamGameplayType : public Component, public IGameplayType {
  ZARN_COMPONENT(CocukAdamGameplayType)
 public:
  float ForwardForce = 2;  ///< push along world +Z given to every ragdoll body (force mode)
  Ref<zarn::Animator> Animator;
  std::vector<Ref<Rigidbody>> Bodies;
  Ref<ProtectBallCollider> CocukAdamCollider;
  Ref<zarn::MeshRenderer> MeshRenderer;
  std::shared_ptr<Material> DefaultMaterial;
  std::shared_ptr<Material> FeverStoppingMeshRenderer;

  static const int RunningTrigger, IdleTrigger, WinTrigger, IdleState;
  static constexpr int FeverAlpha = 46;  ///< of 255: the fever look is the colour, see-through

  void VisitFields(FieldVisitor& v) override;

  void Init() override { Ragdoll(false); }
  void PlayWaitingAnim() override;
  void PlayGameplayAnim() override;
  void StopGameplayAnim() override {}
  void PlayLostAnim() override { Ragdoll(true); }
  void PlayWinAnim() override;
  void Reset() override;
  void ResetOnRewardedWatched() override { Reset(); }
  void SetDefaultMaterial() override;
  void SetFeverStoppingSharedMaterial() override;
  Node* GetVariantObject() override { return &GetNode(); }

  void Ragdoll(bool start);
  void ChangeMaterialColor(Color32 color);
  /// Colours the materials a character template's variant uses (the same shared materials that its
  /// copies draw with), without making a copy.
  static void ChangeMaterialColor(const Template& characterTemplate, Color32 color);
  static void ChangeMaterialColor(Material* defaultMaterial, Material* feverMaterial, Color32 color);

 private:
  void Push();
  Routine PushAfterRebuild();

  RoutineHandle _push;
};

}  // namespace zarn
