// The banner placeholder: the screen area the UI keeps free under the banner, which the ad layer
// shows and hides without knowing the UI. (What the game flow must hear of, a displayed
// interstitial or a paid reward, goes out as game events: util/game_events.h.)
#pragma once

#include <functional>

#include "engine/core/engine.h"

namespace zarn {

class AdNotifications {
 public:
  /// BannerPlaceholder.ShowBannerPlaceholder / HideBannerPlaceholder.
  static void ShowBannerPlaceholder() { SetPlaceholder(true); }
  static void HideBannerPlaceholder() { SetPlaceholder(false); }
  static bool BannerPlaceholderVisible() {
    const Placeholder* p = Find();
    return p && p->visible;
  }
  /// The UI's placeholder follows this (called with the new visibility).
  static void SetBannerPlaceholderHandler(std::function<void(bool)> handler) {
    if (Placeholder* p = handler ? Of() : Find()) p->handler = std::move(handler);
  }

 private:
  // One per engine: a UI in one engine never follows another engine's banner.
  struct Placeholder {
    bool visible = false;
    std::function<void(bool)> handler;
  };
  static Placeholder* Of() {
    Engine* engine = Engine::Current();
    return engine ? &engine->State<Placeholder>() : nullptr;
  }
  static Placeholder* Find() {
    Engine* engine = Engine::Current();
    return engine ? engine->FindState<Placeholder>() : nullptr;
  }
  static void SetPlaceholder(bool visible) {
    Placeholder* p = Of();
    if (!p) return;
    p->visible = visible;
    if (p->handler) p->handler(visible);
  }
};

}  // namespace zarn
