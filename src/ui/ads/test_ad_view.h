// TestAdView: draws what the test ad network shows, so a person in the window sees an ad: a
// full-screen interstitial or rewarded video with its countdown and a close button (an interstitial's
// once its countdown ends; a rewarded video's at any time, closing it early forfeits the reward),
// and the banner strip at the bottom. The full-screen panel takes every touch while it is up.
#pragma once

#include "engine/core/component.h"

namespace zarn {

class Text;
class Button;
class Image;

class TestAdView : public Component {
  ZARN_COMPONENT(TestAdView)
 public:
  Ref<Node> FullScreen;
  Ref<Text> Title, Countdown;
  Ref<Button> CloseButton;
  Ref<Node> Banner;

  void VisitFields(FieldVisitor& v) override;
  void Start() override;
  void LateUpdate() override;
};

}  // namespace zarn
