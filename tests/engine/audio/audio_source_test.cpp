/*
 * Checks how an AudioSource turns its clip, loop, volume and mute settings into calls on an audio
 * device. The fixture installs a fake device that hands out voice ids from 1 and keeps each
 * voice's last volume, loop flag and playing flag, so a test acts on the source and then reads the
 * voices back by start order. Stopped voices stay in the map, which lets a test look at a voice
 * that was replaced.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/node.h"

namespace zarn {
namespace {

// Records what sources ask of the device.
class FakeDevice : public AudioDevice {
 public:
  struct Voice {
    float volume;
    bool loop;
    bool playing;
  };
  bool Load(AudioClip& clip) override {
    // Fewer than four encoded bytes counts as undecodable: the one-byte "broken" clip fails here,
    // while the four bytes from Clip() just pass.
    if (clip.Encoded().size() < 4) return false;
    clip.handle = ++loads;
    return true;
  }
  void Unload(int) override { ++unloads; }
  VoiceId Play(const AudioClip&, float volume, bool loop) override {
    // Pre-increment makes the first voice 1, so voices[1] in a test is the first sound started.
    voices[++next] = {volume, loop, true};
    return next;
  }
  void Stop(VoiceId v) override {
    if (voices.count(v)) voices[v].playing = false;
  }
  void SetVolume(VoiceId v, float volume) override {
    if (voices.count(v)) voices[v].volume = volume;
  }
  bool IsPlaying(VoiceId v) const override { return voices.count(v) && voices.at(v).playing; }
  void SetPaused(bool) override {}
  const char* DriverName() const override { return "fake"; }
  std::map<VoiceId, Voice> voices;
  VoiceId next = 0;
  int loads = 0, unloads = 0;
};

class AudioSourceTest : public ::testing::Test {
 protected:
  void SetUp() override { Audio::SetDevice(&device); }
  std::shared_ptr<AudioClip> Clip() {
    return std::make_shared<AudioClip>(std::vector<uint8_t>{1, 2, 3, 4}, "c");
  }
  // Declared before the engine, so it is destroyed after it and the pointer given to Audio stays
  // valid during engine teardown.
  FakeDevice device;
  Engine engine;
};

TEST_F(AudioSourceTest, MuteSilencesTheSourceAndItsOneShotsAndRestoresVolume) {
  Node* n = engine.CreateNode("Speaker");
  auto* s = n->AddComponent<AudioSource>();
  s->SetClip(Clip());
  s->SetLoop(true);
  s->SetVolume(0.5f);
  s->Play();
  s->PlayOneShot(Clip(), 0.5f);
  ASSERT_EQ(device.voices.size(), 2u);
  EXPECT_TRUE(device.voices[1].loop);
  // The one-shot's scale multiplies the source volume: 0.5 * 0.5 = 0.25.
  EXPECT_FLOAT_EQ(device.voices[2].volume, 0.25f);

  s->SetMute(true);
  EXPECT_FLOAT_EQ(device.voices[1].volume, 0);
  EXPECT_FLOAT_EQ(device.voices[2].volume, 0);
  s->PlayOneShot(Clip());
  EXPECT_FLOAT_EQ(device.voices[3].volume, 0) << "a one-shot started while muted stays silent";

  s->SetMute(false);
  EXPECT_FLOAT_EQ(device.voices[1].volume, 0.5f);
  EXPECT_FLOAT_EQ(device.voices[2].volume, 0.25f);
}

TEST_F(AudioSourceTest, PlayRestartsAndDisableStops) {
  Node* n = engine.CreateNode("Speaker");
  auto* s = n->AddComponent<AudioSource>();
  s->SetClip(Clip());
  s->Play();
  s->Play();
  EXPECT_FALSE(device.voices[1].playing) << "a second Play replaces the first voice";
  EXPECT_TRUE(s->IsPlaying());
  n->SetActive(false);
  EXPECT_FALSE(s->IsPlaying());
}

TEST_F(AudioSourceTest, ClipIsDecodedOncePerDevice) {
  Node* n = engine.CreateNode("Speaker");
  auto* s = n->AddComponent<AudioSource>();
  auto clip = Clip();
  s->PlayOneShot(clip);
  // Both calls share one clip object, so the second must find it already loaded.
  s->PlayOneShot(clip);
  EXPECT_EQ(device.loads, 1);
}

TEST_F(AudioSourceTest, UndecodableClipAndMissingDevicePlayNothing) {
  Node* n = engine.CreateNode("Speaker");
  auto* s = n->AddComponent<AudioSource>();
  s->SetClip(std::make_shared<AudioClip>(std::vector<uint8_t>{1}, "broken"));
  s->Play();
  EXPECT_FALSE(s->IsPlaying());
  Audio::SetDevice(nullptr);
  s->SetClip(Clip());
  s->Play();
  s->PlayOneShot(Clip());
  EXPECT_FALSE(s->IsPlaying());
  EXPECT_TRUE(device.voices.empty());
}

}  // namespace
}  // namespace zarn
