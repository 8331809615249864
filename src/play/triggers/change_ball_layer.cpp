/*
 * Switches the layer of a tagged object as it enters and leaves the trigger, using the two layer
 * numbers exposed through VisitFields.
 */
#include "play/triggers/change_ball_layer.h"

#include "engine/core/component_registry.h"
#include "engine/core/field_visitor.h"
#include "engine/core/node.h"
#include "engine/physics/collider.h"
#include "play/triggers/zarn_constants.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(ChangeBallLayer);

void ChangeBallLayer::VisitFields(FieldVisitor& v) {
  Visit(v, "LayerOnEnter", LayerOnEnter);
  Visit(v, "LayerOnExit", LayerOnExit);
}

// The object's own layer only: its children keep theirs.
void ChangeBallLayer::OnTriggerEnter(Collider& other) {
  if (other.GetNode().CompareTag(ZarnConstants::TagZarn)) other.GetNode().SetLayer(LayerOnEnter);
}

// Leaving sets LayerOnExit whatever layer the object had before entering; the earlier one is not
// remembered.
void ChangeBallLayer::OnTriggerExit(Collider& other) {
  if (other.GetNode().CompareTag(ZarnConstants::TagZarn)) other.GetNode().SetLayer(LayerOnExit);
}

}  // namespace zarn
