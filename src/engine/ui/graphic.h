// Graphic: a UI component that draws into its node's rectangle and can take raycasts. Its colour is
// multiplied by a tint (what buttons use for pressed and disabled looks) and by the alpha of the
// canvas groups above it. TapCatcher is a graphic that draws nothing but still takes raycasts: the
// transparent catcher behind a menu, or a full-screen tap area.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace zarn {

class RectTransform;
class UiMeshBuilder;

class Graphic : public Component {
 public:
  Color GetColor() const { return _color; }
  void SetColor(Color c) { _color = c; }
  float Alpha() const { return _color.a; }
  void SetAlpha(float a) { _color.a = a; }
  /// Multiplies the colour; set by selectables for their states.
  Color Tint() const { return _tint; }
  void SetTint(Color c) { _tint = c; }
  bool RaycastTarget() const { return _raycastTarget; }
  void SetRaycastTarget(bool on) { _raycastTarget = on; }

  RectTransform* Rect() const;
  /// True when the screen point (pixels) hits this graphic; the default tests its rectangle.
  virtual bool HitTest(Vec2 screen) const;
  /// Appends the geometry in the node's local space.
  virtual void Populate(UiMeshBuilder& builder) = 0;
  /// Colour times tint.
  Color DrawColor() const;

  void VisitFields(FieldVisitor& v) override;

 protected:
  mutable Ref<RectTransform> _rect;
  Color _color = Color::White();
  Color _tint = Color::White();
  bool _raycastTarget = true;
};

class TapCatcher : public Graphic {
  ZARN_COMPONENT(TapCatcher)
 public:
  void Populate(UiMeshBuilder&) override {}
};

}  // namespace zarn
