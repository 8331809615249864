// LostScreen: shown when the ball dies. It fades in after a second (nothing can be pressed before),
// offers to continue the run for a rewarded video with a 5-second countdown ring, and shows the
// restart button: at once as "Tap to restart" without an offer, after 2 s as "No Thanks" with one.
#pragma once

#include <functional>

#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace zarn {

class Text;
class Image;
class Button;
class CanvasGroup;

class LostScreen : public Component {
  ZARN_COMPONENT(LostScreen)
 public:
  static constexpr int WatchSeconds = 5;
  static constexpr float NoThanksDelay = 2;

  Ref<Text> LevelText;
  Ref<Node> WatchVideoButtonRoot;
  Ref<Button> WatchVideoButton;
  Ref<Image> WatchVideoProgress;
  Ref<Text> WatchVideoProgressText;
  Ref<Button> RestartButton;
  Ref<Image> Bg;

  void VisitFields(FieldVisitor& v) override;
  void Start() override;
  void InitOnGameLost();
  void SetOnReplayClickListener(std::function<void()> action);
  void SetOnWatchVideoClickListener(std::function<void()> action);
  /// The label of the restart button ("Tap to restart" or "No Thanks").
  std::string RestartLabel() const;

 private:
  static bool OfferContinue();
  CanvasGroup* Group();
  RoutineHandle _secondsRoutine, _noThanksRoutine;
  int _secondsLeft = 0;
};

}  // namespace zarn
