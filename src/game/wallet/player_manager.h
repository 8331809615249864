// The gem wallet: the gems collected in the level being played (which drive a bonus level's progress
// bar) and the saved balance. The level's count reaches the balance only when a bonus level is
// banked, once or three times over.
#pragma once

#include <functional>

#include "engine/core/component.h"
#include "play/triggers/swallow_listener.h"

namespace zarn {

class PlayerManager : public Component {
  ZARN_COMPONENT(PlayerManager)
 public:
  static constexpr const char* SavedGemPrefKey = "SavedGemKey";
  /// The most gems the store keeps: sums of saved and collected gems stay far from int overflow.
  static constexpr int MaxSavedGems = 1'000'000'000;

  int CollectedGem() const { return _collectedGem; }
  void SetCollectedGem(int v) { _collectedGem = v; }
  int GainedMultiplier() const { return _gainedMultiplier; }
  void SetGainedMultiplier(int v) { _gainedMultiplier = v; }
  int MaxGemInLevel() const { return _maxGemInLevel; }
  static int SavedGemAmount();
  static void SetSavedGemAmount(int amount);

  void ResetCollectedGems();
  void CollectGem(int amount);
  void SaveCollectedGems(int gemMultiplier);
  void SpendGem(int amount, const std::function<void()>& OnSuccessful, const std::function<void()>& OnFailed);

 private:
  void RefreshProgress();

  int _collectedGem = 0;
  int _gainedMultiplier = 1;
  int _maxGemInLevel = 1200;
};

/// A gem bit: worth Value gems when the hole swallows it.
class GemBit : public Component, public ISwallowListener {
  ZARN_COMPONENT(GemBit)
 public:
  int Value = 1;
  void VisitFields(FieldVisitor& v) override { Visit(v, "Value", Value); }
  void ConsumeGem();
  void OnSwallowed() override { ConsumeGem(); }
};

}  // namespace zarn
