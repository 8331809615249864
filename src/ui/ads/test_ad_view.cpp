/*
 * Draws the test network's ads by polling TestAdNetwork in every LateUpdate and copying its state
 * to the nodes; the view keeps no ad state of its own. The close button goes the other way,
 * calling CloseAd, and the next poll picks up the result.
 */
#include "ui/ads/test_ad_view.h"

#include <cmath>

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "sdk/ads/test_ad_network.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(TestAdView);

using sdk::AdFormat;
using sdk::TestAdNetwork;

void TestAdView::VisitFields(FieldVisitor& v) {
  Visit(v, "FullScreen", FullScreen);
  Visit(v, "Title", Title);
  Visit(v, "Countdown", Countdown);
  Visit(v, "CloseButton", CloseButton);
  Visit(v, "Banner", Banner);
}

void TestAdView::Start() {
  if (Button* b = CloseButton.Get()) b->OnClick.AddListener([] { TestAdNetwork::CloseAd(); });
  // Applies the current state at once, so nodes left active in the scene do not wait for the first
  // LateUpdate.
  LateUpdate();
}

void TestAdView::LateUpdate() {
  const TestAdNetwork::ShowingAd* ad = TestAdNetwork::Showing();
  const bool up = ad && ad->displayed;  // a show takes the service a moment
  if (Node* n = FullScreen.Get(); n && n->ActiveSelf() != up) n->SetActive(up);
  const auto& banner = TestAdNetwork::Banner();
  // Tests ad rather than up, so the banner already gives way while a full-screen ad is still about
  // to appear.
  const bool bannerShown = banner.created && banner.loaded && banner.visible && !ad;
  if (Node* n = Banner.Get(); n && n->ActiveSelf() != bannerShown) n->SetActive(bannerShown);
  // Also guards the code below, since ad may be null from here back.
  if (!up) return;
  const bool rewarded = ad->format == AdFormat::Rewarded;
  if (Text* t = Title.Get())
    t->SetText(rewarded ? "Rewarded video\n<size=60%>Test ad</size>"
                        : "Interstitial\n<size=60%>Test ad</size>");
  // Rounds up, so 4.2 s left reads 5 and 0 appears only once the time has run out.
  const int left = static_cast<int>(std::ceil(TestAdNetwork::CountdownRemaining()));
  std::string line;
  // A rewarded video can be abandoned at any time (without its reward); an interstitial only once
  // its countdown has run out.
  const bool closable = rewarded || TestAdNetwork::CanClose();
  if (rewarded)
    line = ad->rewardGranted
               ? "Reward granted!"
               : "Reward in " + std::to_string(left) + "\n<size=60%>Close now: no reward</size>";
  else
    line = TestAdNetwork::CanClose() ? "" : "Close in " + std::to_string(left);
  if (Text* t = Countdown.Get()) t->SetText(line);
  if (Button* b = CloseButton.Get(); b && b->GetNode().ActiveSelf() != closable)
    b->GetNode().SetActive(closable);
}

}  // namespace zarn
