// Colour schemes of the levels: fixed colour tables, and per level a scheme picking the background,
// the ground with its walls and the two bit colours from them (bonus levels have their own four
// colours). Recolouring the five shared materials recolours everything drawn with them. Also the
// text colours that read on the current ground, the fever colour, and the hole skin's texture.
#pragma once

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/field_visitor.h"
#include "engine/core/math.h"

namespace zarn {

class Material;
class Texture;

struct ZarnColorScheme {
  int Background = 0;
  int GroundAndWall = 0;
  int Items0 = 0;
  int Items1 = 0;
  void VisitFields(FieldVisitor& v);
};

struct ZarnBonusColorScheme {
  Color Background, Ground, Wall, Item;
  void VisitFields(FieldVisitor& v);
};

class ColorController : public Component {
  ZARN_COMPONENT(ColorController)
 public:
  std::shared_ptr<Material> BackgroundMat, GroundMat, WallMat, Items0Mat, Items1Mat;
  std::shared_ptr<Material> HoleMaterial;
  std::shared_ptr<Material> SurroundMat;  ///< optional: the land beside the track, from the sky's colour
  ZarnBonusColorScheme BonusLevelColorScheme;
  std::vector<ZarnColorScheme> Colors;

  static const std::array<Color32, 11> GroundColors;
  static const std::array<Color32, 11> WallColors;
  static const std::array<Color32, 7> BackgroundColors;
  static const std::array<Color32, 10> ItemColors;

  static Color32 IntColor(uint32_t aCol);

  void VisitFields(FieldVisitor& v) override;
  /// Set-up when the game scene is ready: the current level's colours.
  void Init();
  /// The colours of `level` (negative: a bonus level).
  void SetColors(int level);
  void SetColors(const ZarnColorScheme& scheme);
  void SetBonusColors();
  /// After a win, once the next level is built (the level number has advanced).
  void OnLevelPassed();

  /// The scheme of a normal level (the cycle over Colors).
  const ZarnColorScheme& SchemeFor(int level) const;
  /// Start screen text colours (first, second) for `level`: grey/white on light grounds, else white/black.
  std::pair<Color, Color> GetStartScreenColor(int level) const;
  std::pair<Color, Color> GetStartScreenColor() const;
  /// Cyan, opaque on light grounds, translucent on dark ones and on bonus levels.
  Color GetFeverColor(int level) const;
  Color GetFeverColor() const;
  /// The hole skin's texture on the hole material.
  void SetHoleTexture(std::shared_ptr<Texture> texture);

 private:
  int CurrentLevel() const;
  void ApplyBackground(Color c);
};

}  // namespace zarn
