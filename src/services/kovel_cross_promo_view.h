// The start screen's promotion of another game: a looping clip with the game's name under it; a tap
// opens its store address through the native bridge's address check. From level 4 on, and only for
// players outside A/B group 0 of "cross_promo", every showing of the start screen advances to the
// next entry. A missing or undecodable clip hides the view (logged once per clip).
#pragma once

#include <set>
#include <string>

#include "engine/core/component.h"
#include "services/kovel_cross_promo.h"

namespace zarn {

class Text;
class Button;
class PromoVideoPlayer;

class KovelCrossPromoView : public Component {
  ZARN_COMPONENT(KovelCrossPromoView)
 public:
  static constexpr int MinLevel = 4;
  static constexpr const char* ImpressionEventName = "crosspromo_impression";
  static constexpr const char* ClickEventName = "crosspromo_click";
  static constexpr const char* VideoFolder = "CrossPromoVideos/";

  Ref<PromoVideoPlayer> VideoPlayer;
  Ref<Text> GameNameText;
  Ref<Button> RootButton;

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;

  /// `abGroup` is KovelAB's GetGroup("cross_promo").
  void PlayNext(KovelCrossPromo* crossPromo, int currentUserLevel, int abGroup);
  void OnTap();
  const CrossPromoContentData* Current() const { return _hasContent ? &_currentContent : nullptr; }

 private:
  void Report(const char* event) const;

  CrossPromoContentData _currentContent;
  bool _hasContent = false;
  std::set<std::string> _reportedMissing;
};

}  // namespace zarn
