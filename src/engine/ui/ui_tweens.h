// Tweens of UI values on the engine's tween library. Each tween's target is the component it
// animates, so Tweens::Kill(component) stops it and destroying the component ends it. Scale punches
// and rotation shakes of UI nodes are the node tweens of Tweens (PunchScale, ShakeRotation).
#pragma once

#include "engine/core/math.h"
#include "engine/tween/tween.h"

namespace zarn {

class RectTransform;
class Graphic;
class CanvasGroup;
class Image;

class UiTweens {
 public:
  static Tween AnchorPos(RectTransform* rt, Vec2 to, float duration);
  static Tween AnchorPosX(RectTransform* rt, float to, float duration);
  static Tween AnchorPosY(RectTransform* rt, float to, float duration);
  static Tween SizeDelta(RectTransform* rt, Vec2 to, float duration);
  /// Alpha of an image's or a text's colour.
  static Tween Fade(Graphic* g, float to, float duration);
  static Tween Fade(CanvasGroup* group, float to, float duration);
  static Tween ColorTo(Graphic* g, Color to, float duration);
  static Tween FillAmount(Image* image, float to, float duration);
  /// Punches the local scale of the rectangle's node (target: the node, as Tweens::PunchScale).
  static Tween PunchScale(RectTransform* rt, Vec3 punch, float duration, int vibrato = 10,
                          float elasticity = 1);
};

}  // namespace zarn
