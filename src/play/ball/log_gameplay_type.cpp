/*
 * Carries out the log's requests by switching its animator on or off and by handing its one
 * renderer both materials of a look together.
 */
#include "play/ball/log_gameplay_type.h"

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/render/animator.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(LogGameplayType);

void LogGameplayType::VisitFields(FieldVisitor& v) {
  Visit(v, "Animator", Animator);
  Visit(v, "MeshRenderer", MeshRenderer);
  Visit(v, "DefaultMaterial", DefaultMaterial);
  Visit(v, "FeverStoppingMeshRenderer", FeverStoppingMeshRenderer);
  Visit(v, "SpikeDefaultMaterial", SpikeDefaultMaterial);
  Visit(v, "SpikeFeverStoppingMeshRenderer", SpikeFeverStoppingMeshRenderer);
}

// Without an animator the request does nothing, so a still log works as a variant too.
void LogGameplayType::SetAnimatorOn(bool on) {
  if (auto* a = Animator.Get()) a->SetEnabled(on);
}

void LogGameplayType::SetDefaultMaterial() {
  // List order is slot order, wood before spikes; swapping the two would draw each part with the
  // other's material.
  if (auto* r = MeshRenderer.Get()) r->SetSharedMaterials({DefaultMaterial, SpikeDefaultMaterial});
}

void LogGameplayType::SetFeverStoppingSharedMaterial() {
  if (auto* r = MeshRenderer.Get())
    r->SetSharedMaterials({FeverStoppingMeshRenderer, SpikeFeverStoppingMeshRenderer});
}

}  // namespace zarn
