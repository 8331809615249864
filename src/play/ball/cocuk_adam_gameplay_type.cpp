/*
 * Drives a character by animator triggers while it is intact and by physics once it falls. Ragdoll
 * switches between the two: the animator and the limb bodies are never both in charge, and Reset
 * comes back through Ragdoll(false). The push that throws the limbs forward may have to wait for a
 * physics step, so it is kept in _push, where a later switch can cancel it. Recolouring changes
 * the materials themselves, not the renderer.
 */
#include "play/ball/cocuk_adam_gameplay_type.h"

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

// Hashed once at start-up, so that setting a trigger later passes a number instead of a string.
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
    // Jumps straight to Idle from whatever state is current, where a trigger would depend on a
    // transition.
    a->Play(IdleState);
  }
  Ragdoll(false);
}

void CocukAdamGameplayType::Ragdoll(bool start) {
  // An enabled animator would keep writing the limb poses over those from physics.
  if (auto* a = Animator.Get()) a->SetEnabled(!start);
  // A push still waiting from an earlier fall must not hit the character after a reset.
  StopRoutine(_push);
  _push = {};
  bool rebuilding = false;
  for (Ref<Rigidbody>& ref : Bodies) {
    Rigidbody* body = ref.Get();
    if (!body) continue;
    body->SetKinematic(!start);
    body->SetDetectCollisions(start);
    // One body still outside the world delays the push for all of them, so the limbs are thrown
    // together.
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
  // Each body gets the whole force, not a share of it: ten bodies with ForwardForce 50 receive 500
  // in total, along world z whichever way the character faces.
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
  // Takes the red, green and blue of the new colour but puts FeverAlpha in place of its alpha.
  if (feverMaterial) feverMaterial->SetColor(Color32{color.r, color.g, color.b, FeverAlpha}.ToColor());
}

void CocukAdamGameplayType::ChangeMaterialColor(Color32 color) {
  ChangeMaterialColor(DefaultMaterial.get(), FeverStoppingMeshRenderer.get(), color);
}

void CocukAdamGameplayType::ChangeMaterialColor(const Template& characterTemplate, Color32 color) {
  // The template holds its assets once, shared by every copy made from it.
  auto material = [&](const char* field) {
    // The field names must match those given in VisitFields. An asset that is absent or not a
    // Material becomes null, which the call below skips.
    return dynamic_cast<Material*>(characterTemplate.RootAssetField(kTypeName, field).get());
  };
  ChangeMaterialColor(material("DefaultMaterial"), material("FeverStoppingMeshRenderer"), color);
}

}  // namespace zarn
