/*
 * Turns a level number into colours and writes them into the shared materials. A negative level
 * takes the bonus scheme directly; any other level picks an entry of Colors by cycling, and that
 * entry's indices are looked up in the fixed tables. Init and OnLevelPassed ask the GameController
 * for the level, so its number has to be up to date before either runs. The text and fever colours
 * are worked out on request from the same scheme lookup and change no material.
 */
#include "game/colors/color_controller.h"

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "game/flow/game_controller.h"
#include "play/ball/skin_data.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(ColorController);

namespace {
// Takes 0xRRGGBB and adds full alpha: 0x263048 becomes 38, 48, 72, 255.
constexpr Color32 Hex(uint32_t rgb) { return {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255}; }
// Both lists hold positions in GroundColors, so reordering that table means updating them.
// Position 7 counts as light here but not for the start screen.
bool LightForFever(int ground) { return ground == 6 || ground == 7 || ground == 8 || ground == 9; }
bool LightForStartScreen(int ground) { return ground == 6 || ground == 8 || ground == 9; }
}  // namespace

// One index, GroundAndWall, selects from this table and from WallColors, so entries at the same
// position form a pair and must move together.
const std::array<Color32, 11> ColorController::GroundColors = {
    Hex(0x263048), Hex(0x4E3E76), Hex(0x082126), Hex(0x01203F), Hex(0x6A0C22), Hex(0x1D1D1D),
    Hex(0xE0E0E0), Hex(0x80AB7F), Hex(0xF4CB89), Hex(0xFF43D9), Hex(0xDD1E2B)};
const std::array<Color32, 11> ColorController::WallColors = {
    Hex(0x58668A), Hex(0x7E69B2), Hex(0x13434D), Hex(0x1A4C7E), Hex(0xCD3B5D), Hex(0x353535),
    Hex(0xFFFFFF), Hex(0xC6D7C5), Hex(0xFFE1AF), Hex(0xFF78E4), Hex(0xFF4350)};
const std::array<Color32, 7> ColorController::BackgroundColors = {
    Hex(0x105187), Hex(0x880CE7), Hex(0x00595C), Hex(0xBF4D1C), Hex(0x478193), Hex(0x28FF8D), Hex(0xFF007E)};
// The last two are dark inks: on a light ground only they stand out from the track.
const std::array<Color32, 10> ColorController::ItemColors = {
    Hex(0xC178FA), Hex(0x2EDB3C), Hex(0xFD3D47), Hex(0x14D3F1), Hex(0xF1A000),
    Hex(0xE0E0E0), Hex(0xF4CB89), Hex(0xFF5B00), Hex(0x2B3150), Hex(0x7A2E8E)};

void ZarnColorScheme::VisitFields(FieldVisitor& v) {
  Visit(v, "Background", Background);
  Visit(v, "GroundAndWall", GroundAndWall);
  Visit(v, "Items0", Items0);
  Visit(v, "Items1", Items1);
}

void ZarnBonusColorScheme::VisitFields(FieldVisitor& v) {
  Visit(v, "Background", Background);
  Visit(v, "Ground", Ground);
  Visit(v, "Wall", Wall);
  Visit(v, "Item", Item);
}

// Red sits in the top byte and alpha in the lowest, unlike Hex: 0x11223380 gives red 0x11 and
// alpha 0x80.
Color32 ColorController::IntColor(uint32_t c) {
  return {uint8_t(c >> 24), uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
}

void ColorController::VisitFields(FieldVisitor& v) {
  Visit(v, "BackgroundMat", BackgroundMat);
  Visit(v, "GroundMat", GroundMat);
  Visit(v, "WallMat", WallMat);
  Visit(v, "Items0Mat", Items0Mat);
  Visit(v, "Items1Mat", Items1Mat);
  Visit(v, "HoleMaterial", HoleMaterial);
  Visit(v, "SurroundMat", SurroundMat);
  Visit(v, "BonusLevelColorScheme", BonusLevelColorScheme);
  Visit(v, "Colors", Colors);
}

int ColorController::CurrentLevel() const {
  return GameController::Instance() ? GameController::Instance()->CurrentLevel() : 0;
}

void ColorController::Init() {
  SetColors(CurrentLevel());
  // The saved hole skin goes on the hole at start-up, through the catalogue that owns the skins.
  if (ISkinCatalogue* skins = ISkinCatalogue::Current())
    if (auto hole = skins->SavedHoleSkin()) skins->Activate(hole);
}

void ColorController::OnLevelPassed() { SetColors(CurrentLevel()); }

// With 5 schemes, level 12 uses entry 12 % 5 = 2. The fallback is static because a reference is
// returned; a reference into Colors holds only until that vector changes.
const ZarnColorScheme& ColorController::SchemeFor(int level) const {
  static const ZarnColorScheme kFallback;
  if (Colors.empty() || level < 0) return kFallback;
  return Colors[static_cast<size_t>(level) % Colors.size()];
}

void ColorController::SetColors(int level) {
  // Bonus colours need no entry in Colors, so they are applied even when it is empty; a normal
  // level then leaves the materials as they were.
  if (level < 0 || Colors.empty()) {
    if (level < 0) SetBonusColors();
    return;
  }
  SetColors(SchemeFor(level));
}

void ColorController::ApplyBackground(Color c) {
  if (BackgroundMat) BackgroundMat->SetColor(c);
  // The land around the track: the sky's hue, darker, so the lit track stands on something.
  if (SurroundMat) SurroundMat->SetColor({c.r * 0.45f, c.g * 0.45f, c.b * 0.45f, 1});
  // The sky is the camera's clear colour (and the fog's), so it follows the background material.
  if (Camera* cam = Camera::Main()) cam->SetBackgroundColor(c);
}

void ColorController::SetColors(const ZarnColorScheme& s) {
  // The remainder keeps a scheme index inside its table, whatever the scene data holds: Background
  // 9 in the table of 7 picks entry 2.
  auto at = [](const auto& table, int i) { return table[static_cast<size_t>(i) % table.size()].ToColor(); };
  ApplyBackground(at(BackgroundColors, s.Background));
  if (GroundMat) GroundMat->SetColor(at(GroundColors, s.GroundAndWall));
  if (WallMat) WallMat->SetColor(at(WallColors, s.GroundAndWall));
  if (Items0Mat) Items0Mat->SetColor(at(ItemColors, s.Items0));
  if (Items1Mat) Items1Mat->SetColor(at(ItemColors, s.Items1));
}

// Bonus colours are stored as colours, not table indices, and both item materials get the same
// one.
void ColorController::SetBonusColors() {
  const ZarnBonusColorScheme& b = BonusLevelColorScheme;
  ApplyBackground(b.Background);
  if (GroundMat) GroundMat->SetColor(b.Ground);
  if (WallMat) WallMat->SetColor(b.Wall);
  if (Items0Mat) Items0Mat->SetColor(b.Item);
  if (Items1Mat) Items1Mat->SetColor(b.Item);
}

std::pair<Color, Color> ColorController::GetStartScreenColor(int level) const {
  // The level and Colors are checked first because SchemeFor would answer with its fallback
  // scheme, which says nothing about the ground actually shown.
  if (level >= 0 && !Colors.empty() && LightForStartScreen(SchemeFor(level).GroundAndWall))
    return {Hex(0x5C5C5C).ToColor(), Color::White()};
  return {Color::White(), Color::Black()};
}
std::pair<Color, Color> ColorController::GetStartScreenColor() const {
  return GetStartScreenColor(CurrentLevel());
}

Color ColorController::GetFeverColor(int level) const {
  Color cyan = Hex(0x00F0FF).ToColor();
  if (level < 0 || Colors.empty() || !LightForFever(SchemeFor(level).GroundAndWall)) cyan.a = 136 / 255.0f;
  return cyan;
}
Color ColorController::GetFeverColor() const { return GetFeverColor(CurrentLevel()); }

void ColorController::SetHoleTexture(std::shared_ptr<Texture> texture) {
  if (HoleMaterial) HoleMaterial->SetMainTexture(std::move(texture));
}

}  // namespace zarn
