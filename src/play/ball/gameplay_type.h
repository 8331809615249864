// IGameplayType: what the protected object asks of its current variant (the ball, the running
// character, the log). Each variant turns the same requests into its own animation; none of them
// moves the protected object itself, which the level runtime drives.
#pragma once

namespace zarn {

class Node;

class IGameplayType {
 public:
  virtual ~IGameplayType() = default;
  virtual void Init() = 0;
  virtual void PlayWaitingAnim() = 0;
  virtual void PlayGameplayAnim() = 0;
  virtual void StopGameplayAnim() = 0;
  virtual void PlayLostAnim() = 0;
  virtual void PlayWinAnim() = 0;
  virtual void Reset() = 0;
  virtual void ResetOnRewardedWatched() = 0;
  virtual void SetDefaultMaterial() = 0;
  virtual void SetFeverStoppingSharedMaterial() = 0;
  /// The variant's own object (the root of its template copy).
  virtual Node* GetVariantObject() = 0;
};

/// The variant component on `root`, or nullptr.
IGameplayType* FindGameplayType(Node& root);

}  // namespace zarn
