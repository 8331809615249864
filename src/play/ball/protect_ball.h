// ProtectBall: the object the player protects. The level runtime moves it forward and asks it to
// wait, roll, stop, lose, win and reset. For now it drives a plain ball: a visual that spins while
// rolling; the variants with their own animations plug in behind the same operations.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace zarn {

class ProtectBall : public Component {
  ZARN_COMPONENT(ProtectBall)
 public:
  static constexpr const char* GameplayTypeKey = "GAMEPLAY_TYPE";

  Ref<Node> Visual;        ///< spins while rolling
  float TurnSeconds = 0.6f;  ///< seconds per full turn of the visual

  static int GameplayType();
  static void SetGameplayType(int type);

  void VisitFields(FieldVisitor& v) override;
  void Update() override;

  void Init();
  void PlayWaitingAnim();
  void PlayBallAnim();
  void StopBallAnim();
  void ResetBall();
  void PlayWinSound();
  void PlayLoseSound();
  void ResetOnRewardedWatched();
  void Brake();
  void PlayWonAnim();
  void OnFeverStarted() {}
  void OnFeverStopped() {}
  bool Rolling() const { return _rolling; }

 private:
  Vec3 _initialPos;
  bool _rolling = false;
};

}  // namespace zarn
