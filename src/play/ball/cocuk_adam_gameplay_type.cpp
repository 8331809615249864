#include "play/ball/cocuk_adam_gameplay_type.h"

#include <cstring>

#include "engine/assets/template.h"
#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/animator.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "play/triggers/protect_ball_collider.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(CocukAdamGameplayType);

const int CocukAdamGameplayType::RunningTrigger = Animator::StringToHash("StartRunning");
const int CocukAdamGameplayType::IdleTrigger = Animator::StringToHash("StartIdle");
const int CocukAdamGameplayType::WinTrigger = Animator::StringToHash("StartWin");
const int CocukAdamGameplayType::IdleState = Animator::StringToHash("Idle");

void CocukAdamGameplayType::VisitFields(FieldVisitor& v) {
  Visit(v, "ForwardForce", ForwardForce);
  Visit(v, "Animator", Animator);
  Visit(v, "Bodies", Bodies);
  Visit(v, "CocukAdamCollider", CocukAdamCollider);
  Visit(v, "MeshRenderer", MeshRenderer);
  Visit(v, "DefaultMaterial", DefaultMaterial);
  Visit(v, "FeverStoppingMeshRenderer", FeverStoppingMeshRenderer);
}

void CocukAdamGameplayType::PlayWaitingAnim() {
  if (auto* a = Animator.Get()) a->SetTrigger(IdleTrigger);
}

void CocukAdamGameplayType::PlayGameplayAnim() {
  if (auto* a = Animator.Get()) a->SetTrigger(RunningTrigger);
}

void CocukAdamGameplayType::PlayWinAnim() {
  if (auto* a = Animator.Get()) a->SetTrigger(WinTrigger);
}

void CocukAdamGameplayType::Reset() {
  if (auto* a = Animator.Get()) {
    // Triggers set before the reset must not carry the character out of Idle again.
    for (int t : {RunningTrigger, IdleTrigger, WinTrigger}) a->ResetTrigger(t);
    a->Play(IdleState);
  }
  Ragdoll(false);
}

void CocukAdamGameplayType::Ragdoll(bool start) {
  if (auto* a = Animator.Get()) a->SetEnabled(!start);
  StopRoutine(_push);
  _push = {};
  bool rebuilding = false;
  for (Ref<Rigidbody>& ref : Bodies) {
    Rigidbody* body = ref.Get();
    if (!body) continue;
    body->SetKinematic(!start);
    body->SetDetectCollisions(start);
    rebuilding |= !body->InWorld();
  }
  // A body that changed kind rejoins the world at the next physics step and would drop a force
  // given now, so the push waits for it.
  if (start && rebuilding)
    _push = StartRoutine(PushAfterRebuild());
  else
    Push();
}

void CocukAdamGameplayType::Push() {
  for (Ref<Rigidbody>& ref : Bodies)
    if (Rigidbody* body = ref.Get()) body->AddForce({0, 0, ForwardForce});
}

Routine CocukAdamGameplayType::PushAfterRebuild() {
  co_await NextPhysicsStep();
  Push();
}

void CocukAdamGameplayType::SetDefaultMaterial() {
  if (auto* r = MeshRenderer.Get()) r->SetSharedMaterial(DefaultMaterial);
}

void CocukAdamGameplayType::SetFeverStoppingSharedMaterial() {
  if (auto* r = MeshRenderer.Get()) r->SetSharedMaterial(FeverStoppingMeshRenderer);
}

void CocukAdamGameplayType::ChangeMaterialColor(Material* defaultMaterial, Material* feverMaterial,
                                                Color32 color) {
  if (defaultMaterial) defaultMaterial->SetColor(color.ToColor());
  if (feverMaterial) feverMaterial->SetColor(Color32{color.r, color.g, color.b, FeverAlpha}.ToColor());
}

void CocukAdamGameplayType::ChangeMaterialColor(Color32 color) {
  ChangeMaterialColor(DefaultMaterial.get(), FeverStoppingMeshRenderer.get(), color);
}

void CocukAdamGameplayType::ChangeMaterialColor(const Template& characterTemplate, Color32 color) {
  // The template holds its field values once; the variant's two materials are asset values of its
  // CocukAdamGameplayType, found by field name on the template's root.
  const detail::NodeProgram& p = characterTemplate.Program();
  for (const detail::ProgramComponent& c : p.components) {
    if (c.node != 0 || p.types[c.type].name != kTypeName) continue;
    Material* materials[2] = {nullptr, nullptr};
    for (uint32_t i = c.tapeBegin; i < c.tapeEnd; ++i) {
      const detail::TapeEntry& e = p.tape[i];
      if (e.kind != detail::TapeKind::Asset || !e.name || e.index < 0) continue;
      int slot = std::strcmp(e.name, "DefaultMaterial") == 0             ? 0
                 : std::strcmp(e.name, "FeverStoppingMeshRenderer") == 0 ? 1
                                                                         : -1;
      if (slot >= 0) materials[slot] = dynamic_cast<Material*>(p.assets[static_cast<size_t>(e.index)].get());
    }
    ChangeMaterialColor(materials[0], materials[1], color);
    return;
  }
}

}  // namespace zarn
