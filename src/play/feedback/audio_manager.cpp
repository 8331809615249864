/*
 * Plays effects, pops and music through two sources, each muted by its own stored switch. The
 * static calls reach the scene's manager through the engine slot that Awake takes and OnDestroy
 * gives back, so they work only between those two. A switch change is written to Prefs first and
 * then pushed to sources and toggles by ApplySwitches, which makes Prefs the one place the state
 * is read from. One-shots and the fever loop share sfxSource, so the order in which PlayEffect
 * stops, plays and loops matters.
 */
#include "play/feedback/audio_manager.h"

#include <algorithm>

#include "engine/core/component_registry.h"
#include "engine/core/time.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/button.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(AudioManager);

const char* SfxName(SFX effect) {
  switch (effect) {
    case SFX::CocukWin:
      return "CocukWin";
    case SFX::CocukLose:
      return "CocukLose";
    case SFX::BitDestroy:
      return "BitDestroy";
    case SFX::GemDestroy:
      return "GemDestroy";
    case SFX::BallWin:
      return "BallWin";
    case SFX::BallLose:
      return "BallLose";
    case SFX::EnterFever:
      return "EnterFever";
    case SFX::ExitFever:
      return "ExitFever";
    case SFX::ButtonClick:
      return "ButtonClick";
    case SFX::LevelStart:
      return "LevelStart";
    case SFX::RewardPopup:
      return "RewardPopup";
  }
  return "?";
}

void AudioManager::VisitFields(FieldVisitor& v) {
  Visit(v, "sfxSource", sfxSource);
  Visit(v, "bgmSource", bgmSource);
  Visit(v, "backgroundMusic", backgroundMusic);
  Visit(v, "cocukLoseSFX", cocukLoseSFX);
  Visit(v, "cocukWinSFX", cocukWinSFX);
  Visit(v, "ballWinSFX", ballWinSFX);
  Visit(v, "ballLoseSFX", ballLoseSFX);
  Visit(v, "bitDestroySFX", bitDestroySFX);
  Visit(v, "gemDestroySFX", gemDestroySFX);
  Visit(v, "levelStartSFX", levelStartSFX);
  Visit(v, "rewardPopupSFX", rewardPopupSFX);
  Visit(v, "enterFeverSFX", enterFeverSFX);
  Visit(v, "exitFeverSFX", exitFeverSFX);
  Visit(v, "buttonClickSFX", buttonClickSFX);
  Visit(v, "popSFX", popSFX);
  Visit(v, "feverLoop", feverLoop);
  Visit(v, "sfxToggle", sfxToggle);
  Visit(v, "bgmToggle", bgmToggle);
}

// Sets the clip, looping and mutes before Start plays the music, so music that is switched off is
// already muted when it begins.
void AudioManager::Awake() {
  EngineSlot<AudioManager>::Take(this);
  if (bgmSource && backgroundMusic) {
    bgmSource->SetClip(backgroundMusic);
    bgmSource->SetLoop(true);
  }
  ApplySwitches();
  // Every button of every screen clicks, without each screen knowing about sound.
  Button::OnAnyPress() = [] { PlayEffect(SFX::ButtonClick); };
}

void AudioManager::Start() {
  // Guards against adding the toggle listeners twice: a second Start would otherwise make one flip
  // run the handlers twice.
  if (!_listening) {
    // The switches change the settings; the manager may go before the screen that holds them.
    Ref<AudioManager> self = this;
    if (bgmToggle)
      bgmToggle->OnValueChanged.AddListener([self](bool on) {
        if (self) self->OnMusicToggleChanged(on);
      });
    if (sfxToggle)
      sfxToggle->OnValueChanged.AddListener([self](bool on) {
        if (self) self->OnSFXToggleChanged(on);
      });
    _listening = true;
  }
  if (bgmSource && backgroundMusic && !bgmSource->IsPlaying()) bgmSource->Play();
}

void AudioManager::OnDestroy() {
  // The press hook is cleared only by a manager that gives up the slot; when Release returns false
  // the hook is left in place.
  if (!EngineSlot<AudioManager>::Release(this)) return;
  Button::OnAnyPress() = nullptr;
}

// Mutes the music rather than stopping it, so it runs on silently and is heard again as soon as
// the switch returns. The toggles are set without notifying, as their listeners lead back here
// through SetMusicOn and SetSoundOn.
void AudioManager::ApplySwitches() {
  const bool music = IsMusicOn(), sound = IsSoundOn();
  if (bgmSource) bgmSource->SetMute(!music);
  if (sfxSource) sfxSource->SetMute(!sound);
  if (bgmToggle) bgmToggle->SetIsOnWithoutNotify(music);
  if (sfxToggle) sfxToggle->SetIsOnWithoutNotify(sound);
}

bool AudioManager::IsMusicOn() { return Prefs::GetInt(MusicKey, 1) != 0; }
bool AudioManager::IsSoundOn() { return Prefs::GetInt(SoundKey, 1) != 0; }

void AudioManager::SetMusicOn(bool on) {
  Prefs::SetInt(MusicKey, on ? 1 : 0);
  if (Instance()) Instance()->ApplySwitches();
}

// Switching sound off also ends the fever loop. Switching it on again only unmutes: the loop
// returns with the next EnterFever that gets played.
void AudioManager::SetSoundOn(bool on) {
  Prefs::SetInt(SoundKey, on ? 1 : 0);
  if (!Instance()) return;
  Instance()->ApplySwitches();
  if (!on) Instance()->SetFeverLoop(false);
}

const std::shared_ptr<AudioClip>& AudioManager::ClipFor(SFX effect) const {
  // Static because the method returns a reference, which has to outlive the call.
  static const std::shared_ptr<AudioClip> kNone;
  switch (effect) {
    case SFX::CocukWin:
      return cocukWinSFX;
    case SFX::CocukLose:
      return cocukLoseSFX;
    case SFX::BitDestroy:
      return bitDestroySFX;
    case SFX::GemDestroy:
      return gemDestroySFX;
    case SFX::BallWin:
      return ballWinSFX;
    case SFX::BallLose:
      return ballLoseSFX;
    case SFX::EnterFever:
      return enterFeverSFX;
    case SFX::ExitFever:
      return exitFeverSFX;
    case SFX::ButtonClick:
      return buttonClickSFX;
    case SFX::LevelStart:
      return levelStartSFX;
    case SFX::RewardPopup:
      return rewardPopupSFX;
  }
  return kNone;
}

void AudioManager::SetFeverLoop(bool on) {
  if (!sfxSource) return;
  if (!on) {
    sfxSource->Stop();
    return;
  }
  if (!feverLoop || !IsSoundOn()) return;
  sfxSource->SetClip(feverLoop);
  sfxSource->SetLoop(true);
  sfxSource->Play();
}

// The hook hears every request, even with no manager or with sound off. The rest runs in a fixed
// order: stop the loop, check the switch, apply the throttle, play, start the loop.
void AudioManager::PlayEffect(SFX effectType) {
  if (const auto& hook = OnEffectRequested()) hook(effectType);
  AudioManager* self = Instance();
  if (!self) return;
  // Done before the sound and throttle checks so that neither can leave the loop running, and
  // before the one-shot because both use sfxSource.
  if (effectType == SFX::ExitFever || effectType == SFX::BallLose || effectType == SFX::CocukLose)
    self->SetFeverLoop(false);
  if (!IsSoundOn() || !self->sfxSource) return;
  const double now = Time::RealtimeSinceStartup();
  // Indexed by the enum value: the array's 11 entries fit values 0 to 10 and must grow with SFX. A
  // negative entry means not played yet.
  double& last = self->_lastEffect[static_cast<int>(effectType)];
  // A dropped request leaves the time alone, so a steady swarm still sounds. GemDestroy at 10.00,
  // 10.04 and 10.12 s plays the first and third, as 0.12 is past the 0.1 limit.
  if (last >= 0 && now - last < MinInterval(effectType)) return;
  last = now;
  self->sfxSource->PlayOneShot(self->ClipFor(effectType));
  if (effectType == SFX::EnterFever) self->SetFeverLoop(true);
}

double AudioManager::MinInterval(SFX effect) {
  switch (effect) {
    case SFX::GemDestroy:
      return 0.1;  // a ding rings 0.4 s; more than a few at once would only be louder
    case SFX::BitDestroy:
    case SFX::ButtonClick:
      return PopInterval;
    default:
      return 0;
  }
}

int AudioManager::PopIndex(float size, int clipCount) {
  if (clipCount <= 1) return 0;
  // Bits run from 0.03 (the smallest cubes) to 0.12 across (the large objects); split that range evenly.
  constexpr float kSmall = 0.04f, kLarge = 0.12f;
  const float t = std::clamp((size - kSmall) / (kLarge - kSmall), 0.0f, 1.0f);
  // With 5 clips, size 0.08 gives t = 0.5 and 2.5, cut to index 2. At 0.12 and above t is 1, which
  // would give index 5, so min holds it at 4.
  return std::min(clipCount - 1, static_cast<int>(t * clipCount));
}

void AudioManager::PlayPop(float size) {
  AudioManager* self = Instance();
  if (!self || self->popSFX.empty() || !self->sfxSource || !IsSoundOn()) return;
  const double now = Time::RealtimeSinceStartup();
  if (self->_lastPop >= 0 && now - self->_lastPop < PopInterval) return;
  self->_lastPop = now;
  const int index = PopIndex(size, static_cast<int>(self->popSFX.size()));
  // Larger objects land a little louder as well as lower.
  const float volume = 0.6f + 0.4f * static_cast<float>(index) / std::max<size_t>(1, self->popSFX.size() - 1);
  // With 5 clips, index 2 plays at 0.6 + 0.4 * 2 / 4 = 0.8 and index 4 at full volume. The max in
  // the divisor avoids dividing by zero when there is one clip, which plays at 0.6.
  self->sfxSource->PlayOneShot(self->popSFX[static_cast<size_t>(index)], volume);
}

}  // namespace zarn
