// Data consent: where the ad service says a consent question applies, the player is asked once,
// before any ad loads. Both answers are remembered in "DataConsentGivenKey" (1 yes, 2 no; absent or
// 0 not asked yet) and the question is not asked again; a refusal means non-personalised ads and the
// game plays on. The settings' "My data" screen lets the player grant or withdraw later without
// being held. IsConsentWaiting holds the boot loader back while the question is on screen. The
// screens are views above this layer (ConsentView).
#pragma once

#include <functional>

#include "engine/core/component.h"

namespace zarn {

class ConsentDataController;

/// A screen the controller shows and hides: the consent question, the "My data" screen.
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
  static constexpr int ConsentGiven = 1;
  static constexpr int ConsentRefused = 2;

  bool IsConsentWaiting = false;
  Ref<ConsentView> ConsentScreen;
  Ref<ConsentView> WithdrawScreen;  ///< optional: the settings menu may own its "My data" screen

  void VisitFields(FieldVisitor& v) override;
  void OnDestroy() override;

  void Init();
  /// Consent applies and the player has not answered yet.
  bool CanRequestConsentOfData() const;
  /// The ad service's consent dialog applies to this player.
  static bool IsConsentApplies();
  static bool IsDataConsentGiven();
  static bool IsDataConsentRefused();
  /// Shows the question; `onAnswered` runs once after either answer (at boot: load ads, open the
  /// game), at the game's events point of the frame after the answer.
  void ShowConsentScreen(std::function<void()> onAnswered);
  void OnConsentOfDataGiven();
  /// "No thanks" on the question: remembered, the ad service told there is no consent.
  void OnConsentOfDataRefused();
  /// "My data" → withdraw: remembered as a refusal; the game plays on with non-personalised ads.
  void OnWithdrawOfConsent();

 private:
  /// Stores and passes on the answer, and raises it as a game event.
  void Answer(int stored, bool consent);
  /// The raised answer, at the events point: runs the waiting action.
  void ApplyAnswer();
  void GiveBackAnswers();
  std::function<void()> _onAnswered;
};

}  // namespace zarn
