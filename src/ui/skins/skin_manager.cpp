#include "ui/skins/skin_manager.h"

#include "engine/core/component_registry.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(SkinManager);

SkinManager* SkinManager::instance = nullptr;
std::function<void()> SkinManager::OnSkinRewardedAdWatchedSuccesfuly;

void SkinManager::Awake() {
  if (!instance) instance = this;
}

void SkinManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

}  // namespace zarn
