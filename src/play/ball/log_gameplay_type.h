// The rolling log with spikes: its animator rolls it; stopping the run, or a hit, freezes it. One
// renderer with two material slots, the log's wood and its spikes, each with a fever look.
#pragma once

#include <memory>

#include "engine/core/component.h"
#include "play/ball/gameplay_type.h"

namespace zarn {

class Animator;
class Material;
class MeshRenderer;

class LogGameplayType : public Component, public IGameplayType {
  ZARN_COMPONENT(LogGameplayType)
 public:
  Ref<zarn::Animator> Animator;
  Ref<zarn::MeshRenderer> MeshRenderer;  ///< slot 0 the log, slot 1 its spikes
  std::shared_ptr<Material> DefaultMaterial;
  std::shared_ptr<Material> FeverStoppingMeshRenderer;
  std::shared_ptr<Material> SpikeDefaultMaterial;
  std::shared_ptr<Material> SpikeFeverStoppingMeshRenderer;

  void VisitFields(FieldVisitor& v) override;

  void Init() override {}
  void PlayWaitingAnim() override { SetAnimatorOn(true); }
  void PlayGameplayAnim() override { SetAnimatorOn(true); }
  void StopGameplayAnim() override { SetAnimatorOn(false); }
  void PlayLostAnim() override { SetAnimatorOn(false); }
  void PlayWinAnim() override { SetAnimatorOn(true); }
  void Reset() override { SetAnimatorOn(true); }
  void ResetOnRewardedWatched() override { SetAnimatorOn(true); }
  void SetDefaultMaterial() override;
  void SetFeverStoppingSharedMaterial() override;
  Node* GetVariantObject() override { return &GetNode(); }

 private:
  void SetAnimatorOn(bool on);
};

}  // namespace zarn
