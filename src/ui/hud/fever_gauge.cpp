/*
 * Registers itself with a Fever, which then pushes values through SetFill, so nothing is polled
 * per frame.
 */
#include "ui/hud/fever_gauge.h"

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/field_visitor.h"
#include "engine/ui/image.h"
#include "play/fever/fever.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(FeverGauge);

void FeverGauge::VisitFields(FieldVisitor& v) {
  Visit(v, "Fever", FeverRef);
  Visit(v, "FillImg", FillImg);
  Visit(v, "FillImg2", FillImg2);
}

void FeverGauge::Start() {
  // Searches only when the field was left unset.
  if (!FeverRef) FeverRef = Engine::Get().FindObjectOfType<Fever>();
  if (Fever* fever = FeverRef.Get()) fever->SetGauge(this);
}

void FeverGauge::OnDestroy() {
  // Clears the raw pointer handed over in Start, or the Fever would keep a destroyed gauge.
  if (Fever* fever = FeverRef.Get()) fever->SetGauge(nullptr);
}

void FeverGauge::SetFill(float fill) {
  if (Image* img = FillImg.Get()) img->SetFillAmount(fill);
  if (Image* img = FillImg2.Get()) img->SetFillAmount(fill);
}

}  // namespace zarn
