// Data consent: where the ad service says a consent question applies, the player is asked before any
// ad loads, and may later withdraw from the settings menu. The answer lives in "DataConsentGivenKey";
// IsConsentWaiting holds the boot loader back while the question is on screen. The screens are
// views above this layer (ConsentView); the banner is the ad layer's, reached through two actions.
#pragma once

#include <functional>

#include "engine/core/component.h"

namespace zarn {

class ConsentDataController;

/// A screen the controller shows and hides: the consent question, the withdrawal screen.
class ConsentView : public Component {
 public:
  virtual void Init(ConsentDataController& controller) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
};

class ConsentDataController : public Component {
  ZARN_COMPONENT(ConsentDataController)
 public:
  static constexpr const char* DataConsentGivenKey = "DataConsentGivenKey";

  bool IsConsentWaiting = false;
  Ref<ConsentView> ConsentScreen;
  Ref<ConsentView> WithdrawScreen;  ///< optional: the settings menu may own its withdrawal screen

  void VisitFields(FieldVisitor& v) override;

  void Init();
  bool CanRequestConsentOfData() const;
  /// The ad service's consent dialog applies to this player.
  static bool IsConsentApplies();
  static bool IsDataConsentGiven();
  void ShowConsentScreen(std::function<void()> onConsentGiven);
  void OnConsentOfDataGiven();
  /// The settings menu's withdraw: stored 0, banner hidden, the question shown until answered again.
  void OnWithdrawOfConsent();

  /// How withdrawal and renewed consent reach the banner (set by the ad start-up).
  void SetBannerActions(std::function<void()> hide, std::function<void()> show);

 private:
  std::function<void()> _onConsentGiven;
  std::function<void()> _hideBanner, _showBanner;
};

}  // namespace zarn
