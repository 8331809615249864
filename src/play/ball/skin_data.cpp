/*
 * Reads and writes skin records and registers the loaders that create them from JSON. ReadSkin
 * looks at "Type" to choose the class, then FromJson fills the record. The loaders for the single
 * kinds go through the SkinData loader and cast its result, so the choice of class is made in one
 * place.
 */
#include "play/ball/skin_data.h"

#include <algorithm>

#include "engine/assets/json.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/log/log.h"
#include "engine/render/texture.h"

namespace zarn {
namespace {

Color32 ToColor32(Color c) {
  // Clamping keeps the cast within 0..255, and the added 0.5 rounds to nearest: 0.5 gives 127.5 +
  // 0.5 = 128, and 1.7 gives 255.
  auto byte = [](float f) { return static_cast<uint8_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

}  // namespace

void SkinData::VisitFields(FieldVisitor& v) {
  Visit(v, "skinName", skinName);
  Visit(v, "Type", Type);
  Visit(v, "order", order);
  Visit(v, "SkinPanelImage", SkinPanelImage);
  // Reading sets questData only when the object is present, and writing emits the object only when
  // there is a quest, so "no quest" survives a save and load.
  if (v.Reading()) {
    QuestData quest;
    if (v.BeginObject("questData")) {
      Visit(v, "type", quest.type);
      Visit(v, "questName", quest.questName);
      Visit(v, "value", quest.value);
      v.EndObject();
      questData = quest;
    }
  } else if (questData && v.BeginObject("questData")) {
    Visit(v, "type", questData->type);
    Visit(v, "questName", questData->questName);
    Visit(v, "value", questData->value);
    v.EndObject();
  }
}

void BallSkinData::VisitFields(FieldVisitor& v) {
  SkinData::VisitFields(v);
  Visit(v, "texture", texture);
}

void PlayerSkinData::VisitFields(FieldVisitor& v) {
  SkinData::VisitFields(v);
  Visit(v, "characterTemplate", characterTemplate);
  // Authored as a 0..1 colour like every other colour; held as the 32-bit colour the skin is.
  Color c = color.ToColor();
  Visit(v, "color", c);
  // Converted back only when reading, so writing a skin leaves its stored colour untouched.
  if (v.Reading()) color = ToColor32(c);
}

void HoleSkinData::VisitFields(FieldVisitor& v) {
  SkinData::VisitFields(v);
  Visit(v, "texture", texture);
  Visit(v, "speedMultiplier", speedMultiplier);
}

namespace {

std::shared_ptr<SkinData> ReadSkin(const AssetSource& s) {
  Json json;
  if (!ParseJson(s.bytes, s.fileName, json)) return nullptr;
  // The type has to be known before a record exists to read into. A missing or non-integer "Type"
  // becomes -1, which matches no kind and ends in the error below.
  int type = json.is_object() && json.contains("Type") && json["Type"].is_number_integer()
                 ? json["Type"].get<int>()
                 : -1;
  std::shared_ptr<SkinData> skin;
  switch (static_cast<SkinType>(type)) {
    case SkinType::Ball:
      skin = std::make_shared<BallSkinData>();
      break;
    case SkinType::Player:
      skin = std::make_shared<PlayerSkinData>();
      break;
    case SkinType::Hole:
      skin = std::make_shared<HoleSkinData>();
      break;
    default:
      Log::Error("Skin", std::string(s.fileName) + ": no skin type " + std::to_string(type));
      return nullptr;
  }
  FromJson(json, *skin, s.fileName);
  return skin;
}

template <class T>
void RegisterKind() {
  Resources::RegisterLoader<T>({".json"}, [](const AssetSource& s) -> std::shared_ptr<T> {
    // Asking for a BallSkinData where "Type" is 1 loads a PlayerSkinData, so the cast gives null.
    auto skin = std::dynamic_pointer_cast<T>(Resources::Load<SkinData>(s.resourcePath));
    if (!skin) Log::Error("Skin", std::string(s.fileName) + " is a skin of another kind");
    return skin;
  });
}

// The initialiser runs the registrations during static initialisation; the value itself is not
// read.
const bool kRegistered = [] {
  Resources::RegisterLoader<SkinData>({".json"}, ReadSkin);
  RegisterKind<BallSkinData>();
  RegisterKind<PlayerSkinData>();
  RegisterKind<HoleSkinData>();
  return true;
}();

}  // namespace
}  // namespace zarn
