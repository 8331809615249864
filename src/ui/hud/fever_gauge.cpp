/*
 * Polls the Fever each frame and turns the start and end of a fever into Enter and Leave. SetFill
 * can come at any time: it stores the value but paints it only outside a fever, because during one
 * Update paints the drain itself. Start has to run first, since it saves the colours that Leave
 * and the tint pulse go back to.
 */
#include "ui/hud/fever_gauge.h"

#include <algorithm>
#include <cmath>

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/field_visitor.h"
#include "engine/core/node.h"
#include "engine/core/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "play/fever/fever.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(FeverGauge);

void FeverGauge::VisitFields(FieldVisitor& v) {
  Visit(v, "Fever", FeverRef);
  Visit(v, "FillImg", FillImg);
  Visit(v, "FillImg2", FillImg2);
  Visit(v, "Banner", Banner);
  Visit(v, "Tint", Tint);
  Visit(v, "FeverColor", FeverColor);
  Visit(v, "BannerSeconds", BannerSeconds);
}

void FeverGauge::Start() {
  if (!FeverRef) FeverRef = Engine::Get().FindObjectOfType<Fever>();
  if (Fever* fever = FeverRef.Get()) fever->SetGauge(this);
  if (Image* img = FillImg.Get()) _fillColor = img->GetColor();
  if (Image* img = FillImg2.Get()) _fill2Color = img->GetColor();
  if (Image* img = Tint.Get()) {
    _tintColor = img->GetColor();
    img->GetNode().SetActive(false);
  }
  if (CanvasGroup* b = Banner.Get()) b->GetNode().SetActive(false);
}

void FeverGauge::OnDestroy() {
  // Start handed the Fever a plain pointer to this view, so it is taken back here.
  if (Fever* fever = FeverRef.Get()) fever->SetGauge(nullptr);
}

void FeverGauge::SetFill(float fill) {
  _lastFill = fill;
  if (!_inFever) Paint(fill);
}

void FeverGauge::Paint(float fill) {
  if (Image* img = FillImg.Get()) img->SetFillAmount(fill);
  if (Image* img = FillImg2.Get()) img->SetFillAmount(fill);
}

void FeverGauge::Enter() {
  _inFever = true;
  _elapsed = 0;
  if (Image* img = FillImg.Get()) img->SetColor(FeverColor);
  if (Image* img = FillImg2.Get()) img->SetColor(FeverColor);
  if (Image* img = Tint.Get()) img->GetNode().SetActive(true);
  if (CanvasGroup* b = Banner.Get()) b->GetNode().SetActive(true);
}

void FeverGauge::Leave() {
  _inFever = false;
  if (Image* img = FillImg.Get()) img->SetColor(_fillColor);
  if (Image* img = FillImg2.Get()) img->SetColor(_fill2Color);
  if (Image* img = Tint.Get()) img->GetNode().SetActive(false);
  if (CanvasGroup* b = Banner.Get()) b->GetNode().SetActive(false);
  Paint(_lastFill);
}

void FeverGauge::Update() {
  Fever* fever = FeverRef.Get();
  const bool now = fever && fever->IsInFever();
  if (now && !_inFever) Enter();
  if (!now && _inFever) Leave();
  // Past this line a fever is running, so fever is not null below.
  if (!_inFever) return;
  _elapsed += Time::DeltaTime();
  // The floor of 0.1 keeps a zero length from dividing by zero.
  const float length = std::max(0.1f, fever->FeverSeconds);
  Paint(std::clamp(1 - _elapsed / length, 0.0f, 1.0f));
  if (Image* img = Tint.Get()) {
    Color c = _tintColor;
    // Works from the saved colour so the pulse does not compound; an alpha of 0.18 swings between
    // 0.09 and 0.18.
    c.a *= 0.75f + 0.25f * std::sin(_elapsed * 6.0f);
    img->SetColor(c);
  }
  if (CanvasGroup* b = Banner.Get()) {
    // Pops past full size, settles, then fades out; gone after BannerSeconds.
    const float t = _elapsed;
    // Reaches 1.2 at 0.18 s, is down to 1.1 at 0.25 s and rests at 1 from 0.32 s.
    const float pop = t < 0.18f ? t / 0.18f * 1.2f : t < 0.32f ? 1.2f - (t - 0.18f) / 0.14f * 0.2f : 1.0f;
    b->GetNode().SetLocalScale({pop, pop, 1});
    // With BannerSeconds at 1.4 the fade starts at 1.05 s.
    const float alpha = std::clamp((BannerSeconds - t) / 0.35f, 0.0f, 1.0f);
    b->Alpha = alpha;
    if (t > BannerSeconds) b->GetNode().SetActive(false);
  }
}

}  // namespace zarn
