// FeverGauge: the HUD's view of the fever gauge. Two filled images show the hole's progress towards
// the next fever; the view attaches itself to the hole's Fever, which sets the fill as it changes.
// While a fever runs the view owns the moment: a "FEVER" banner pops in and fades, the gauge turns
// to the fever colour and drains over the fever's length, and a tint washes over the screen.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "play/fever/fever_gauge.h"

namespace zarn {

class Fever;
class Image;
class CanvasGroup;

class FeverGauge : public Component, public IFeverGauge {
  ZARN_COMPONENT(FeverGauge)
 public:
  Ref<Fever> FeverRef;
  Ref<Image> FillImg;
  Ref<Image> FillImg2;
  Ref<CanvasGroup> Banner;  ///< optional: the "FEVER" banner, shown as a fever starts
  Ref<Image> Tint;          ///< optional: full-screen wash during fever
  Color FeverColor{1.0f, 0.72f, 0.13f, 1};
  float BannerSeconds = 1.4f;

  void VisitFields(FieldVisitor& v) override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void SetFill(float fill) override;
  /// Seconds since the current fever started; negative outside fever.
  float FeverElapsed() const { return _inFever ? _elapsed : -1; }

 private:
  void Enter();
  void Leave();
  void Paint(float fill);

  bool _inFever = false;
  float _elapsed = 0;
  float _lastFill = 0;
  Color _fillColor{0, 0.94f, 1, 1}, _fill2Color{0, 0.94f, 1, 1}, _tintColor{1, 0.4f, 0.1f, 0.18f};
};

}  // namespace zarn
