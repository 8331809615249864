// The banner placeholder: the screen area the UI keeps free under the banner, which the ad layer
// shows and hides without knowing the UI. (What the game flow must hear of, a displayed
// interstitial or a paid reward, goes out as game events: util/game_events.h.)
#pragma once

#include <functional>

namespace zarn {

class AdNotifications {
 public:
  /// BannerPlaceholder.ShowBannerPlaceholder / HideBannerPlaceholder.
  static void ShowBannerPlaceholder() { SetPlaceholder(true); }
  static void HideBannerPlaceholder() { SetPlaceholder(false); }
  static bool BannerPlaceholderVisible() { return _placeholderVisible; }
  /// The UI's placeholder follows this (called with the new visibility).
  static void SetBannerPlaceholderHandler(std::function<void(bool)> handler) {
    Handler() = std::move(handler);
  }

  static void ResetForTests() {
    _placeholderVisible = false;
    Handler() = nullptr;
  }

 private:
  static void SetPlaceholder(bool visible) {
    _placeholderVisible = visible;
    if (Handler()) Handler()(visible);
  }
  static std::function<void(bool)>& Handler() {
    static std::function<void(bool)> h;
    return h;
  }
  static inline bool _placeholderVisible = false;
};

}  // namespace zarn
