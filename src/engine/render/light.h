// Light: a directional light along its node's +Z. The brightest enabled light is the main light and
// the next one the optional second light; further lights are ignored. The ambient colour lights what
// the directional lights do not reach.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace zarn {

class Light : public Component {
  ZARN_COMPONENT(Light)
 public:
  ~Light() override;
  void OnEnable() override;
  void OnDisable() override;
  void VisitFields(FieldVisitor& v) override;

  Color GetColor() const { return _color; }
  void SetColor(Color c) { _color = c; }
  float Intensity() const { return _intensity; }
  void SetIntensity(float i) { _intensity = std::max(0.0f, i); }
  /// The direction the light travels, in world space.
  Vec3 Direction() const;

  static const std::vector<Light*>& All();
  /// Up to two lights, brightest first; returns how many were written.
  static int PickLights(Light* out[2]);

  static Color Ambient();
  static void SetAmbient(Color c);

 private:
  Color _color = Color::White();
  float _intensity = 1;
  int _listIndex = -1;
  std::vector<Light*>* _list = nullptr;  // the engine's light list, which outlives its lights
};

}  // namespace zarn
