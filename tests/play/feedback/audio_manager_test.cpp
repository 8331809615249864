/*
 * Checks which clips are requested, how loud they are and when they are held back, by putting a
 * recording device in place of real audio output. Make() builds a manager whose clips carry the
 * effects' names, requests go through the manager's static calls, and the tests read the outcome
 * from the device's list of voices. The on/off switches live in a preferences file, so one test
 * rebuilds the engine over the same file to act as a second run. Rate limits depend on engine
 * time, so tests tick the engine whenever a sound must not be swallowed by the one before it.
 */
#include "play/feedback/audio_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/button.h"

namespace zarn {
namespace {

// Records every sound the device is asked to play, by clip name, with its volume.
class RecordingDevice : public AudioDevice {
 public:
  // One sound that was started. Stopping it only clears `playing`; the entry stays, so a test can
  // still inspect it.
  struct Voice {
    std::string clip;
    float volume;
    bool loop;
    bool playing;
  };
  bool Load(AudioClip& clip) override {
    clip.handle = ++loads;
    return true;
  }
  void Unload(int) override {}
  VoiceId Play(const AudioClip& clip, float volume, bool loop) override {
    // Ids count up from 1, so walking the map gives the voices in the order they were played.
    voices[++next] = {clip.Name(), volume, loop, true};
    return next;
  }
  void Stop(VoiceId v) override {
    // Tests empty `voices` while the audio side may still hold an old id. Without the lookup,
    // operator[] would create a blank voice for that id and spoil the record.
    if (voices.count(v)) voices[v].playing = false;
  }
  void SetVolume(VoiceId v, float volume) override {
    if (voices.count(v)) voices[v].volume = volume;
  }
  bool IsPlaying(VoiceId v) const override { return voices.count(v) && voices.at(v).playing; }
  void SetPaused(bool) override {}
  const char* DriverName() const override { return "recording"; }
  // Lists stopped voices as well, in playing order.
  std::vector<std::string> Played() const {
    std::vector<std::string> out;
    for (auto& [id, v] : voices) out.push_back(v.clip);
    return out;
  }
  // Returns the earliest voice with that clip, even if a later one exists. The pointer stays valid
  // while voices are added but not after `voices` is cleared.
  const Voice* Find(const std::string& clip) const {
    for (auto& [id, v] : voices)
      if (v.clip == clip) return &v;
    return nullptr;
  }
  std::map<VoiceId, Voice> voices;
  VoiceId next = 0;
  int loads = 0;
};

std::shared_ptr<AudioClip> Clip(const std::string& name) {
  // Four filler bytes are enough, because the recording device accepts a clip without looking at
  // its data.
  return std::make_shared<AudioClip>(std::vector<uint8_t>{1, 2, 3, 4}, name);
}

class AudioManagerTest : public ::testing::Test {
 protected:
  // One file per process: ctest runs this suite's tests side by side, and a shared file let one
  // test's set-up delete what another had just saved.
  std::string prefsPath =
      ::testing::TempDir() + "audio_manager_prefs_" + std::to_string(::getpid()) + ".json";
  void SetUp() override {
    std::remove(prefsPath.c_str());
    Prefs::Open(prefsPath);
    Audio::SetDevice(&device);
  }
  void TearDown() override {
    // The engine goes first, while the preferences and the device that its components may use are
    // still there.
    engine.reset();
    Prefs::ResetForTests();
    std::remove(prefsPath.c_str());
    std::remove((prefsPath + ".bak").c_str());  // the store keeps its last good read beside it
  }
  // The scene's set-up: a music source, an effects source and a clip per sound.
  AudioManager& Make(const std::function<void(AudioManager&)>& configure = {}) {
    Node* root = engine->CreateNode("AudioManager");
    Node* music = engine->CreateNode("Music");
    Node* effects = engine->CreateNode("Effects");
    music->SetParent(root);
    effects->SetParent(root);
    auto* bgm = music->AddComponent<AudioSource>();
    bgm->SetPlayOnAwake(false);
    auto* sfx = effects->AddComponent<AudioSource>();
    sfx->SetPlayOnAwake(false);
    auto* m = root->AddComponent<AudioManager>();
    m->bgmSource = bgm;
    m->sfxSource = sfx;
    m->backgroundMusic = Clip("Music");
    m->cocukWinSFX = Clip("CocukWin");
    m->cocukLoseSFX = Clip("CocukLose");
    m->bitDestroySFX = Clip("BitDestroy");
    m->gemDestroySFX = Clip("GemDestroy");
    m->ballWinSFX = Clip("BallWin");
    m->ballLoseSFX = Clip("BallLose");
    m->enterFeverSFX = Clip("EnterFever");
    m->exitFeverSFX = Clip("ExitFever");
    m->buttonClickSFX = Clip("ButtonClick");
    m->levelStartSFX = Clip("LevelStart");
    m->rewardPopupSFX = Clip("RewardPopup");
    m->popSFX = {Clip("Pop0"), Clip("Pop1"), Clip("Pop2")};
    m->feverLoop = Clip("FeverLoop");
    // Runs before Awake and Start, so whatever a test wires up here, such as the menu's switches,
    // is in place when the manager starts. The default is an empty function, which would throw if
    // it were called unchecked.
    if (configure) configure(*m);
    m->Awake();
    m->Start();
    return *m;
  }
  RecordingDevice device;
  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
};

TEST_F(AudioManagerTest, EveryEffectPlaysItsOwnClipOnlyWhileEffectsAreOn) {
  Make();
  // Relies on the effects being numbered without gaps up to RewardPopup. One added after it would
  // go untested until this bound is changed.
  for (int e = 0; e <= static_cast<int>(SFX::RewardPopup); ++e) {
    const SFX effect = static_cast<SFX>(e);
    for (bool on : {true, false}) {
      SCOPED_TRACE(std::string(SfxName(effect)) + (on ? " on" : " off"));
      AudioManager::SetSoundOn(on);
      device.voices.clear();
      engine->Tick(0.2);  // clear of the swarm limit of the effect played just before
      AudioManager::PlayEffect(effect);
      // The music source plays on whatever the effects switch says; look only at the effects.
      std::vector<std::string> effects;
      for (auto& [id, v] : device.voices)
        if (v.clip != "Music" && v.clip != "FeverLoop") effects.push_back(v.clip);
      if (on) {
        ASSERT_EQ(effects, std::vector<std::string>{SfxName(effect)});
        EXPECT_GT(device.Find(SfxName(effect))->volume, 0);
      } else {
        EXPECT_TRUE(effects.empty()) << "a request while effects are off reaches the device";
      }
    }
  }
}

TEST_F(AudioManagerTest, SwitchesDefaultOnPersistAndMuteTheirSource) {
  AudioManager& m = Make();
  EXPECT_TRUE(AudioManager::IsMusicOn());
  EXPECT_TRUE(AudioManager::IsSoundOn());
  const RecordingDevice::Voice* song = device.Find("Music");
  ASSERT_NE(song, nullptr) << "the music starts with the scene";
  EXPECT_TRUE(song->loop);
  EXPECT_GT(song->volume, 0);

  m.OnMusicToggleChanged(false);
  // The default of -1 tells a stored 0 apart from a key that was never written.
  EXPECT_EQ(Prefs::GetInt(AudioManager::MusicKey, -1), 0);
  // Muting lowers the volume and keeps the voice, which is what lets the music come back later
  // without a restart.
  EXPECT_FLOAT_EQ(device.Find("Music")->volume, 0);
  AudioManager::SetSoundOn(false);
  EXPECT_EQ(Prefs::GetInt(AudioManager::SoundKey, -1), 0);
  // The second run reads the file, so the switches have to be written out before the store in
  // memory is reset.
  ASSERT_TRUE(Prefs::Save());

  // The next run reads the stored switches: music muted from the start, effects silent, and the
  // menu's switches show them and change them.
  engine.reset();
  Prefs::ResetForTests();
  Prefs::Open(prefsPath);
  engine = std::make_unique<Engine>();
  Audio::SetDevice(&device);
  device.voices.clear();
  Toggle* music = engine->CreateNode("MusicSwitch")->AddComponent<Toggle>();
  Toggle* sound = engine->CreateNode("SoundSwitch")->AddComponent<Toggle>();
  // Both switches begin in the opposite position to the stored one, so finding them off later
  // proves that the manager set them.
  music->SetIsOnWithoutNotify(true);
  sound->SetIsOnWithoutNotify(true);
  Make([&](AudioManager& a) {
    a.bgmToggle = music;
    a.sfxToggle = sound;
  });
  EXPECT_FALSE(AudioManager::IsMusicOn());
  EXPECT_FALSE(AudioManager::IsSoundOn());
  EXPECT_FALSE(music->IsOn());
  EXPECT_FALSE(sound->IsOn());
  ASSERT_NE(device.Find("Music"), nullptr);
  EXPECT_FLOAT_EQ(device.Find("Music")->volume, 0);
  // This time the notifying setter is used, so the change travels from the switch through the
  // manager to both the source and the store.
  music->SetIsOn(true);
  EXPECT_GT(device.Find("Music")->volume, 0);
  EXPECT_EQ(Prefs::GetInt(AudioManager::MusicKey, -1), 1);
  sound->SetIsOn(true);
  EXPECT_EQ(Prefs::GetInt(AudioManager::SoundKey, -1), 1);
}

TEST_F(AudioManagerTest, PopsAreRateLimitedAndPitchedBySize) {
  Make();
  device.voices.clear();
  AudioManager::PlayPop(0.03f);
  // No time passes between these calls, so all 50 are dropped; any that got through would show up
  // as Pop2.
  for (int i = 0; i < 50; ++i) AudioManager::PlayPop(0.1f);  // a swarm in the same instant
  EXPECT_EQ(device.Played(), std::vector<std::string>{"Pop0"});
  engine->Tick(AudioManager::PopInterval * 1.5);
  AudioManager::PlayPop(0.1f);
  ASSERT_EQ(device.Played().back(), "Pop2") << "the largest bits pop lowest";
  EXPECT_GT(device.Find("Pop2")->volume, device.Find("Pop0")->volume);

  // Swarming effects are limited like the pops; the others play every time.
  device.voices.clear();
  // With no tick in between, ten gem sounds shrink to one while the three wins all play.
  for (int i = 0; i < 10; ++i) AudioManager::PlayEffect(SFX::GemDestroy);
  for (int i = 0; i < 3; ++i) AudioManager::PlayEffect(SFX::BallWin);
  EXPECT_EQ(device.Played(), (std::vector<std::string>{"GemDestroy", "BallWin", "BallWin", "BallWin"}));

  struct Case {
    float size;
    int index;
  } cases[] = {{0.01f, 0}, {0.03f, 0}, {0.05f, 0}, {0.07f, 1}, {0.1f, 2}, {0.5f, 2}};
  // With three clips, sizes up to 0.05 give index 0, 0.07 gives 1 and 0.1 gives 2. A size of 0.5
  // stays at 2, so the index never runs past the list.
  for (const Case& c : cases) EXPECT_EQ(AudioManager::PopIndex(c.size, 3), c.index) << c.size;

  AudioManager::SetSoundOn(false);
  // Moves beyond the pop interval, so the silence checked below is due to the switch and not to
  // the rate limit.
  engine->Tick(AudioManager::PopInterval * 1.5);
  device.voices.clear();
  AudioManager::PlayPop(0.05f);
  EXPECT_TRUE(device.voices.empty());
}

TEST_F(AudioManagerTest, FeverLoopRunsBetweenEnterAndExitAndButtonsClick) {
  Make();
  AudioManager::PlayEffect(SFX::EnterFever);
  const RecordingDevice::Voice* loop = device.Find("FeverLoop");
  ASSERT_NE(loop, nullptr);
  EXPECT_TRUE(loop->loop);
  EXPECT_TRUE(loop->playing);
  AudioManager::PlayEffect(SFX::ExitFever);
  EXPECT_FALSE(device.Find("FeverLoop")->playing);

  AudioManager::PlayEffect(SFX::EnterFever);
  AudioManager::SetSoundOn(false);
  // Goes through all voices because Find would return the first loop, which ExitFever had already
  // stopped, and not one started by the second EnterFever.
  for (auto& [id, v] : device.voices) {
    if (v.clip == "FeverLoop") {
      EXPECT_FALSE(v.playing) << "switching effects off ends the fever loop";
    }
  }

  AudioManager::SetSoundOn(true);
  device.voices.clear();
  Node* n = engine->CreateNode("Button");
  // Nothing in this test connects the button to the manager; a plain press has to produce the
  // click by itself.
  n->AddComponent<Button>()->Press();
  EXPECT_EQ(device.Played(), std::vector<std::string>{"ButtonClick"});
}

}  // namespace
}  // namespace zarn
