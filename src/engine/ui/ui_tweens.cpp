/*
 * Wraps getters and setters of UI components as tweens. Most methods pass Tweens::To a pair of
 * lambdas that hold a Ref instead of the raw pointer, so a step that runs after the component is
 * gone reads a default value and writes nothing. PunchScale instead forwards to the node tween.
 */
#include "engine/ui/ui_tweens.h"

#include "engine/core/node.h"
#include "engine/tween/tweens.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace zarn {

Tween UiTweens::AnchorPos(RectTransform* rt, Vec2 to, float duration) {
  Ref<RectTransform> r = rt;
  return Tweens::To([r] { return r ? r->AnchoredPosition() : Vec2{}; },
                    [r](Vec2 v) {
                      if (r) r->SetAnchoredPosition(v);
                    },
                    to, duration)
      .SetTarget(rt);
}

Tween UiTweens::AnchorPosX(RectTransform* rt, float to, float duration) {
  Ref<RectTransform> r = rt;
  return Tweens::To([r] { return r ? r->AnchoredPosition().x : 0.0f; },
                    [r](float x) {
                      // Reads y afresh at each step, so an AnchorPosY tween can move the same
                      // rectangle at the same time. A whole AnchorPos tween would overwrite this
                      // one's x.
                      if (r) r->SetAnchoredPosition({x, r->AnchoredPosition().y});
                    },
                    to, duration)
      .SetTarget(rt);
}

Tween UiTweens::AnchorPosY(RectTransform* rt, float to, float duration) {
  Ref<RectTransform> r = rt;
  return Tweens::To([r] { return r ? r->AnchoredPosition().y : 0.0f; },
                    [r](float y) {
                      // The mirror of AnchorPosX: x is taken from the current position, not from
                      // the tween's start.
                      if (r) r->SetAnchoredPosition({r->AnchoredPosition().x, y});
                    },
                    to, duration)
      .SetTarget(rt);
}

Tween UiTweens::SizeDelta(RectTransform* rt, Vec2 to, float duration) {
  Ref<RectTransform> r = rt;
  return Tweens::To([r] { return r ? r->SizeDelta() : Vec2{}; },
                    [r](Vec2 v) {
                      if (r) r->SetSizeDelta(v);
                    },
                    to, duration)
      .SetTarget(rt);
}

Tween UiTweens::Fade(Graphic* g, float to, float duration) {
  Ref<Graphic> r = g;
  return Tweens::To([r] { return r ? r->Alpha() : 0.0f; },
                    [r](float a) {
                      if (r) r->SetAlpha(a);
                    },
                    to, duration)
      .SetTarget(g);
}

Tween UiTweens::Fade(CanvasGroup* group, float to, float duration) {
  Ref<CanvasGroup> r = group;
  return Tweens::To([r] { return r ? r->Alpha : 0.0f; },
                    [r](float a) {
                      // Written straight to the field; UiRenderer picks the new value up when it
                      // next combines the groups.
                      if (r) r->Alpha = a;
                    },
                    to, duration)
      .SetTarget(group);
}

// Drives the whole colour, alpha included, so running it together with Fade on one graphic makes
// the two overwrite each other's alpha.
Tween UiTweens::ColorTo(Graphic* g, Color to, float duration) {
  Ref<Graphic> r = g;
  return Tweens::To([r] { return r ? r->GetColor() : Color{}; },
                    [r](Color c) {
                      if (r) r->SetColor(c);
                    },
                    to, duration)
      .SetTarget(g);
}

Tween UiTweens::FillAmount(Image* image, float to, float duration) {
  Ref<Image> r = image;
  return Tweens::To([r] { return r ? r->FillAmount() : 0.0f; },
                    [r](float f) {
                      if (r) r->SetFillAmount(f);
                    },
                    to, duration)
      .SetTarget(image);
}

// Needs a live rectangle, as the node is taken at once. The node is the target, so killing tweens
// by the rectangle does not stop this one.
Tween UiTweens::PunchScale(RectTransform* rt, Vec3 punch, float duration, int vibrato, float elasticity) {
  return Tweens::PunchScale(&rt->GetNode(), punch, duration, vibrato, elasticity);
}

}  // namespace zarn
