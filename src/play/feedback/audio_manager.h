// The game's sound: the music source, the effects source and their on/off switches (stored under
// "BGM_IS_ON" and "SFX_IS_ON", default on), every effect of SFX mapped to its clip, and the sounds
// around play: a pop per swallowed object (rate-limited, pitched by size), button clicks and the
// fever loop. Everything effect-like goes through the effects switch; with it off nothing reaches
// the device. Without a manager in the scene requests are accepted and play nothing.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "util/engine_slot.h"

namespace zarn {

class Toggle;

enum class SFX {
  CocukWin = 0,
  CocukLose = 1,
  BitDestroy = 2,
  GemDestroy = 3,
  BallWin = 4,
  BallLose = 5,
  EnterFever = 6,
  ExitFever = 7,
  ButtonClick = 8,
  LevelStart = 9,
  RewardPopup = 10
};

const char* SfxName(SFX effect);

class AudioManager : public Component {
  ZARN_COMPONENT(AudioManager)
 public:
  static constexpr const char* MusicKey = "BGM_IS_ON";
  static constexpr const char* SoundKey = "SFX_IS_ON";
  /// Pops closer together than this (real time) are dropped, so a swarm never piles up voices.
  static constexpr double PopInterval = 0.05;
  /// The same for effects that come in swarms (gems, clicks); 0 for the others.
  static double MinInterval(SFX effect);

  Ref<AudioSource> sfxSource, bgmSource;
  std::shared_ptr<AudioClip> backgroundMusic, cocukLoseSFX, cocukWinSFX, ballWinSFX, ballLoseSFX,
      bitDestroySFX, gemDestroySFX, levelStartSFX, rewardPopupSFX, enterFeverSFX, exitFeverSFX,
      buttonClickSFX;
  /// Pops from high (small objects) to low (large ones).
  std::vector<std::shared_ptr<AudioClip>> popSFX;
  std::shared_ptr<AudioClip> feverLoop;
  Ref<Toggle> sfxToggle, bgmToggle;

  /// The scene's audio manager, or null.
  static AudioManager* Instance() { return EngineSlot<AudioManager>::Get(); }

  static void PlayEffect(SFX effectType);
  /// One swallowed object of the given size (its largest extent, world units).
  static void PlayPop(float size);
  /// Called with every requested effect (played or not) in the current engine; empty by default.
  static std::function<void(SFX)>& OnEffectRequested() { return Engine::Get().State<EffectHook>().onEffect; }

  /// The switches, for the settings menu: stored at once, applied to the sources when present.
  static bool IsMusicOn();
  static bool IsSoundOn();
  static void SetMusicOn(bool on);
  static void SetSoundOn(bool on);
  void OnMusicToggleChanged(bool isOn) { SetMusicOn(isOn); }
  void OnSFXToggleChanged(bool isOn) { SetSoundOn(isOn); }

  /// The clip an effect plays (null when the scene gave none).
  const std::shared_ptr<AudioClip>& ClipFor(SFX effect) const;
  /// The pop clip index for an object size: 0 (smallest, highest) .. popSFX.size() - 1.
  static int PopIndex(float size, int clipCount);

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  struct EffectHook {
    std::function<void(SFX)> onEffect;
  };
  void ApplySwitches();
  void SetFeverLoop(bool on);
  double _lastPop = -1;
  bool _listening = false;
  double _lastEffect[11] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

}  // namespace zarn
