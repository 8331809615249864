#include "ui/skins/skin_manager.h"

#include <algorithm>

#include "engine/assets/resources.h"
#include "engine/core/component_registry.h"
#include "engine/log/log.h"
#include "engine/prefs/prefs.h"
#include "engine/render/animation.h"
#include "game/flow/game_controller.h"
#include "game/runtime/level.h"
#include "play/ball/cocuk_adam_gameplay_type.h"
#include "play/ball/protect_ball.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(SkinManager);

SkinManager* SkinManager::instance = nullptr;

void SkinManager::SetHoleAnimation(Animation* holeAnimation) { _holeAnimation = holeAnimation; }
std::shared_ptr<PlayerSkinData> SkinManager::currentPlayerSkinData;
std::shared_ptr<BallSkinData> SkinManager::currentBallSkinData;

namespace {

std::string SavedName(const char* key) { return Prefs::GetString(key, SkinManager::DefaultSkinName); }

void StoreName(const char* key, const std::string& name) {
  if (SavedName(key) != name) Prefs::SetString(key, name);
}

}  // namespace

void SkinManager::VisitFields(FieldVisitor& v) { Visit(v, "defaultBallSkin", defaultBallSkin); }

void SkinManager::Awake() {
  if (!instance) instance = this;
  if (!ISkinCatalogue::Current) ISkinCatalogue::Current = this;
  skinList = Resources::LoadAll<SkinData>(SkinFolder);
  std::stable_sort(skinList.begin(), skinList.end(), [](auto& a, auto& b) { return a->order < b->order; });
  if (!defaultBallSkin) {
    // Without a scene value the first ball skin of the catalogue is the default.
    for (const auto& s : skinList)
      if (auto ball = std::dynamic_pointer_cast<BallSkinData>(s); ball && !defaultBallSkin)
        defaultBallSkin = ball;
  }
}

void SkinManager::OnDestroy() {
  if (instance == this) instance = nullptr;
  if (ISkinCatalogue::Current == this) ISkinCatalogue::Current = nullptr;
  if (instance == nullptr) {
    // The skins in use belong to this run of the scene; the next one rebuilds them from the names.
    currentPlayerSkinData = nullptr;
    currentBallSkinData = nullptr;
  }
}

std::string SkinManager::CurrentlySavedPlayerSkin() { return SavedName(CurrentPlayerSkinKey); }
void SkinManager::SetCurrentlySavedPlayerSkin(const std::string& name) {
  StoreName(CurrentPlayerSkinKey, name);
}
std::string SkinManager::CurrentlySavedBallSkin() { return SavedName(CurrentBallSkinKey); }
void SkinManager::SetCurrentlySavedBallSkin(const std::string& name) { StoreName(CurrentBallSkinKey, name); }

std::shared_ptr<SkinData> SkinManager::GetSkinByName(const std::string& name) const {
  for (const auto& s : skinList)
    if (s->skinName == name) return s;
  return nullptr;
}

std::shared_ptr<BallSkinData> SkinManager::GetSavedBallSkin() {
  if (!instance) return nullptr;
  const std::string name = CurrentlySavedBallSkin();
  auto skin = name == DefaultSkinName ? nullptr : instance->GetSkinByName(name);
  if (!skin) return instance->defaultBallSkin;
  return std::dynamic_pointer_cast<BallSkinData>(skin);
}

std::shared_ptr<PlayerSkinData> SkinManager::GetSavedPlayerSkin() {
  if (!instance) return nullptr;
  auto skin = std::dynamic_pointer_cast<PlayerSkinData>(instance->GetSkinByName(CurrentlySavedPlayerSkin()));
  if (skin && skin->characterTemplate)
    CocukAdamGameplayType::ChangeMaterialColor(*skin->characterTemplate, skin->color);
  return skin;
}

void SkinManager::ActivateSkin(const std::shared_ptr<SkinData>& data) {
  if (instance && data) instance->OnActivateSkin(data);
}

void SkinManager::OnActivateSkin(const std::shared_ptr<SkinData>& skin) {
  if (!skin) return;
  Log::Info("Skin", "Skin selected: " + skin->skinName);
  ProtectBall* ball = nullptr;
  if (GameController* game = GameController::Instance; game && game->LevelRef)
    ball = game->LevelRef->ProtectBallRef.Get();
  switch (skin->Type) {
    case SkinType::Ball:
      currentBallSkinData = std::dynamic_pointer_cast<BallSkinData>(skin);
      if (ball) ball->ChangeSkin(*skin);
      SetCurrentlySavedBallSkin(skin->skinName);
      break;
    case SkinType::Player:
      currentPlayerSkinData = std::dynamic_pointer_cast<PlayerSkinData>(skin);
      if (ball) ball->ChangeSkin(*skin);
      SetCurrentlySavedPlayerSkin(skin->skinName);
      break;
    case SkinType::Hole:
      break;  // the hole's look belongs to the colour schemes, not built yet
  }
}

}  // namespace zarn
