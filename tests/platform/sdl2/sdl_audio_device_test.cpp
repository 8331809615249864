/*
 * Runs the SDL audio device on its dummy driver, so no sound hardware is needed. Clips are built
 * in memory or read from the project's assets, loaded into the device, and then played, stopped or
 * measured. Loading comes before playing, and a clip's handle ties its voices to it until it is
 * unloaded.
 */
#include "platform/sdl2/sdl_audio_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/log/log.h"

namespace zarn {
namespace {

// A mono 16-bit PCM WAV file of a sine tone.
std::vector<uint8_t> SineWav(float seconds, int rate = 22050) {
  // Half a second at 22050 Hz is 11025 samples, which makes 44 + 22050 = 22094 bytes.
  int samples = static_cast<int>(seconds * rate);
  std::vector<uint8_t> out(44 + samples * 2);
  // Copies values in host byte order, which matches WAV's little-endian fields on a little-endian
  // machine.
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&out[at], &v, 2); };
  std::memcpy(&out[0], "RIFF", 4);
  // The RIFF size leaves out the first eight bytes.
  put32(4, static_cast<uint32_t>(out.size() - 8));
  std::memcpy(&out[8], "WAVEfmt ", 8);
  // A 16-byte format chunk: PCM, one channel, the sample rate, bytes per second, two bytes per
  // sample and 16 bits.
  put32(16, 16);
  put16(20, 1);
  put16(22, 1);
  put32(24, rate);
  put32(28, rate * 2);
  put16(32, 2);
  put16(34, 16);
  std::memcpy(&out[36], "data", 4);
  put32(40, samples * 2);
  // Amplitude 8000 stays far below the 16-bit limit, and 0.1 radian per sample is about 351 Hz at
  // the default rate.
  for (int i = 0; i < samples; ++i)
    put16(44 + i * 2, static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.1))));
  return out;
}

TEST(AudioDeviceTest, OpensOnTheDummyDriverAndPlaysClips) {
  auto device = SdlAudioDevice::Open(true);
  ASSERT_TRUE(device);
  EXPECT_STREQ(device->DriverName(), "dummy");
  AudioClip tone(SineWav(0.5f), "tone");
  ASSERT_TRUE(device->Load(tone));
  EXPECT_NEAR(tone.Length(), 0.5f, 0.01f);
  VoiceId once = device->Play(tone, 1, false);
  VoiceId loop = device->Play(tone, 0.5f, true);
  // Zero is the id for no voice, as the Play after Unload shows again.
  ASSERT_NE(once, 0u);
  ASSERT_NE(loop, 0u);
  EXPECT_TRUE(device->IsPlaying(once));
  EXPECT_TRUE(device->IsPlaying(loop));
  device->Stop(loop);
  EXPECT_FALSE(device->IsPlaying(loop));
  EXPECT_TRUE(device->IsPlaying(once)) << "stopping one voice leaves the others";
  device->Stop(loop);  // a stale id is harmless
  device->Unload(tone.handle);
  EXPECT_FALSE(device->IsPlaying(once)) << "unloading a clip silences its voices";
  EXPECT_EQ(device->Play(tone, 1, false), 0u);
}

TEST(AudioDeviceTest, UndecodableClipIsLoggedByName) {
  auto device = SdlAudioDevice::Open(true);
  ASSERT_TRUE(device);
  // Sixty-four equal bytes hold no audio header. The log must name the asset path, not the clip's
  // own name.
  AudioClip junk(std::vector<uint8_t>(64, 7), "junk");
  junk.SetAssetPath("Audio/Junk");
  LogCapture log;
  EXPECT_FALSE(device->Load(junk));
  EXPECT_TRUE(log.Contains("[Audio] Audio/Junk: cannot decode")) << log.Text();
}

// Every shipped sound decodes on the game's own device, at its synthesised length.
TEST(AudioDeviceTest, ShippedClipsDecode) {
  auto device = SdlAudioDevice::Open(true);
  ASSERT_TRUE(device);
  const std::filesystem::path dir = std::filesystem::path(ZARN_PROJECT_ASSETS) / "Resources" / "Audio";
  int clips = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".ogg") continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    AudioClip clip(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}),
                   entry.path().stem().string());
    // Stops at the first clip that fails; the trace above names its file.
    ASSERT_TRUE(device->Load(clip));
    EXPECT_GT(clip.Length(), 0.04f);
    EXPECT_LT(clip.Length(), 20.0f);
    ++clips;
  }
  // Without a minimum count, an empty folder would pass. More clips than this are fine.
  EXPECT_GE(clips, 16) << "every effect, three pops, the fever loop and the music";
}

}  // namespace
}  // namespace zarn
