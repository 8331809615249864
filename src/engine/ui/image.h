// Image: a sprite or a plain colour in the node's rectangle. Filled images show a part of it: a
// horizontal or vertical strip, or a radial sweep around the centre, of FillAmount (0..1).
// Radial origins are Bottom, Right, Top, Left (0..3); horizontal origins Left, Right; vertical
// Bottom, Top. Sliced images stretch the middle of a sprite with a nine-slice border.
#pragma once

#include <memory>
#include <string>

#include "engine/ui/graphic.h"

namespace zarn {

class Sprite;

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

class Image : public Graphic {
  ZARN_COMPONENT(Image)
 public:
  const std::shared_ptr<Sprite>& GetSprite() const { return _sprite; }
  void SetSprite(std::shared_ptr<Sprite> sprite) { _sprite = std::move(sprite); }

  ImageType Type = ImageType::Simple;
  FillMethod Method = FillMethod::Radial360;
  int FillOrigin = 0;
  bool FillClockwise = true;
  bool PreserveAspect = false;

  float FillAmount() const { return _fillAmount; }
  void SetFillAmount(float f) { _fillAmount = Clamp01(f); }

  void Populate(UiMeshBuilder& builder) override;
  void Awake() override;
  void VisitFields(FieldVisitor& v) override;

 private:
  void PopulateSliced(UiMeshBuilder& b, Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, Color c);
  void PopulateRadial(UiMeshBuilder& b, Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, Color c);

  std::shared_ptr<Sprite> _sprite;
  std::string _atlasPath, _spriteName;  // scene data
  float _fillAmount = 1;
};

}  // namespace zarn
