/*
 * Shows one promoted game at a time: PlayNext takes the next entry, starts its clip and records an
 * impression, and OnTap records a click and opens the address. The entry that last played
 * successfully is the state the two share.
 */
#include "services/kovel_cross_promo_view.h"

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/log/log.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "services/analytics.h"
#include "services/promo_video_player.h"
#include "util/native_bridge.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(KovelCrossPromoView);

void KovelCrossPromoView::VisitFields(FieldVisitor& v) {
  Visit(v, "VideoPlayer", VideoPlayer);
  Visit(v, "GameNameText", GameNameText);
  Visit(v, "RootButton", RootButton);
}

void KovelCrossPromoView::Awake() {
  if (Button* b = RootButton.Get()) {
    b->OnClick.RemoveAllListeners();
    // The button may outlive this view, so the listener checks the Ref before calling OnTap.
    Ref<KovelCrossPromoView> self(this);
    b->OnClick.AddListener([self] {
      if (KovelCrossPromoView* me = self.Get()) me->OnTap();
    });
  }
}

void KovelCrossPromoView::PlayNext(KovelCrossPromo* crossPromo, int currentUserLevel, int abGroup) {
  // Returns before touching the node or the rotation, so the view stays as it was and no entry is
  // used up.
  if (currentUserLevel < MinLevel || abGroup == 0) return;
  GetNode().SetActive(true);
  const CrossPromoContentData* next = crossPromo ? crossPromo->GetNextContent() : nullptr;
  if (!next) {
    GetNode().SetActive(false);
    return;
  }
  const std::string clip = std::string(VideoFolder) + next->VideoName;
  PromoVideoPlayer* player = VideoPlayer.Get();
  std::string error;
  if (!player || !player->Play(clip, &error)) {
    // insert reports true only for a clip not seen before, which limits the warning to once per
    // clip. The rotation has already moved on, so the next call tries another entry.
    if (_reportedMissing.insert(clip).second)
      Log::Warning("KovelCrossPromoView",
                   "cannot play " + clip + ": " + (player ? error : "no video player"));
    GetNode().SetActive(false);
    return;
  }
  // Copied, because the pointer leads into a list that may be re-sorted or grow while this entry
  // is on screen.
  _currentContent = *next;
  _hasContent = true;
  if (Text* t = GameNameText.Get()) t->SetText(_currentContent.GameName);
  Report(ImpressionEventName);
}

void KovelCrossPromoView::OnTap() {
  if (!_hasContent) return;
  Report(ClickEventName);
  UrlOpener::OpenURL(_currentContent.Url);
}

void KovelCrossPromoView::Report(const char* event) const {
  EventParams params{{"game_name", _currentContent.GameName},
                     {"video", _currentContent.VideoName},
                     {"rank", _currentContent.Rank}};
  Analytics::Log(event, &params, true);
}

}  // namespace zarn
