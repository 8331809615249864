// The skin catalogue as far as the game needs it so far: the skins in use (their names persist), the
// default ball skin and the catalogue, and the activation that puts a skin on the game
// objects. It answers the protected object's start-up questions through ISkinCatalogue.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "play/ball/skin_data.h"

namespace zarn {

class Animation;

class SkinManager : public Component, public ISkinCatalogue {
  ZARN_COMPONENT(SkinManager)
 public:
  static constexpr const char* CurrentPlayerSkinKey = "CURRENT_PLAYER_SKIN";
  static constexpr const char* CurrentHoleSkinKey = "CURRENT_HOLE_SKIN";
  static constexpr const char* CurrentBallSkinKey = "CURRENT_BALL_SKIN";
  static constexpr const char* DefaultSkinName = "default";
  static constexpr const char* SkinFolder = "SkinData";

  static SkinManager* instance;  // raw: OnDestroy clears it
  static std::shared_ptr<PlayerSkinData> currentPlayerSkinData;
  static std::shared_ptr<BallSkinData> currentBallSkinData;

  std::shared_ptr<BallSkinData> defaultBallSkin;    ///< used while no ball skin is saved
  std::vector<std::shared_ptr<SkinData>> skinList;  ///< every skin of the folder "SkinData", by order

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;
  void OnDestroy() override;
  void SetHoleAnimation(Animation* holeAnimation) override;

  /// Stored name, or "default". Writing stores only a changed name.
  static std::string CurrentlySavedPlayerSkin();
  static void SetCurrentlySavedPlayerSkin(const std::string& name);
  static std::string CurrentlySavedBallSkin();
  static void SetCurrentlySavedBallSkin(const std::string& name);

  /// First catalogue entry of that name (ordinal comparison), or none.
  std::shared_ptr<SkinData> GetSkinByName(const std::string& name) const;
  /// Puts a skin in use: the protected object rebuilds itself with it, and its name is stored.
  void OnActivateSkin(const std::shared_ptr<SkinData>& skin);

  static std::shared_ptr<BallSkinData> GetSavedBallSkin();
  /// The saved character skin, its template coloured with the skin's colour; none when the catalogue
  /// holds no character skin of the saved name.
  static std::shared_ptr<PlayerSkinData> GetSavedPlayerSkin();
  static void ActivateSkin(const std::shared_ptr<SkinData>& data);

  // ISkinCatalogue
  std::shared_ptr<BallSkinData> SavedBallSkin() override { return GetSavedBallSkin(); }
  std::shared_ptr<PlayerSkinData> SavedPlayerSkin() override { return GetSavedPlayerSkin(); }
  void Activate(const std::shared_ptr<SkinData>& skin) override { OnActivateSkin(skin); }

 private:
  Ref<Animation> _holeAnimation;
};

}  // namespace zarn
