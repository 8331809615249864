// FeverGauge: the HUD's view of the fever gauge. Two filled images show the hole's progress towards
// the next fever; the view attaches itself to the hole's Fever, which sets the fill as it changes.
#pragma once

#include "engine/core/component.h"
#include "play/fever/fever_gauge.h"

namespace zarn {

class Fever;
class Image;

class FeverGauge : public Component, public IFeverGauge {
  ZARN_COMPONENT(FeverGauge)
 public:
  Ref<Fever> FeverRef;
  Ref<Image> FillImg;
  Ref<Image> FillImg2;

  void VisitFields(FieldVisitor& v) override;
  void Start() override;
  void OnDestroy() override;
  void SetFill(float fill) override;
};

}  // namespace zarn
