// Promotion clips: the committed clips decode with the expected frame count, playback loops
// without a gap in time, and a corrupt or truncated file, or one of a format the clips are not made
// of, is refused when opened.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/assets/paths.h"
#include "engine/render/texture.h"
#include "engine/ui/image.h"
#include "engine/ui/sprite.h"
#include "services/promo_video_decoder.h"
#include "services/promo_video_player.h"
#include "support/studio_test_env.h"

namespace zarn {
namespace {

// The clips tools/promo_video/make_clips.sh records: 2.5 s at 12 frames a second.
constexpr int kClipFrames = 30;
constexpr double kFrameStep = 1.0 / 12;

// The decoder takes a full path with its extension, while the player below is given the resource
// name without one.
std::string Clip(const char* name) {
  return Paths::Resource(std::string("CrossPromoVideos/") + name + ".mp4");
}

TEST(PromoVideo, CommittedClipsDecodeWhole) {
  for (const char* name : {"Zarn_Red", "Zarn_Bonus", "Zarn_Long"}) {
    std::string error;
    EXPECT_EQ(PromoVideoDecoder::CountFrames(Clip(name), &error), kClipFrames) << name << " " << error;
  }
}

TEST(PromoVideo, PlaybackLoopsWithoutAGap) {
  PromoVideoDecoder d;
  std::string error;
  ASSERT_TRUE(d.Open(Clip("Zarn_Red"), &error)) << error;
  EXPECT_EQ(d.Width(), 180);
  EXPECT_EQ(d.Height(), 320);
  d.Start();
  std::vector<VideoFrame> seen;
  // The limit turns a decoder that stops delivering into a failed assertion instead of an endless
  // loop.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // 63 frames are two whole loops of 30 and three more, so the seam is crossed twice, at frames 30
  // and 60.
  for (double t = 0; seen.size() < 2 * kClipFrames + 3 && std::chrono::steady_clock::now() < deadline;) {
    VideoFrame f;
    // Time moves on only when a frame was taken. If it followed the real clock, a slow machine
    // could pass frames over and the checks on neighbouring frames would fail.
    if (d.TakeFrame(t, f)) {
      seen.push_back(std::move(f));
      t += kFrameStep;  // a player at the clip's own rate, never ahead of the decoder
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ASSERT_GE(seen.size(), size_t(2 * kClipFrames + 3));
  for (size_t i = 1; i < seen.size(); ++i) {
    // Time keeps growing over the seam while the index starts again: frame 30 has index 0 but
    // comes one step after frame 29, not back at zero.
    EXPECT_NEAR(seen[i].time - seen[i - 1].time, kFrameStep, 1e-3) << "frame " << i;
    EXPECT_EQ(seen[i].index, (seen[i - 1].index + 1) % kClipFrames) << "frame " << i;
  }
  EXPECT_EQ(seen[kClipFrames].loop, 1);
  EXPECT_EQ(seen[kClipFrames].index, 0);
  EXPECT_EQ(seen[kClipFrames].rgba, seen[0].rgba);  // the loop starts on the same picture
  EXPECT_FALSE(d.Failed());
}

TEST(PromoVideo, CorruptFilesAreRefusedWhenOpened) {
  test::TempDataFolder folder;
  std::ifstream in(Clip("Zarn_Red"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(bytes.size(), 2000u);
  std::string noise(bytes.size(), '\0');
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
  struct Case {
    const char* name;
    std::string content;
  };
  const Case cases[] = {
      {"empty", ""},
      {"noise", noise},
      {"cut after the header", bytes.substr(0, 700)},
      {"text", "not a video at all"},
      // Streams FFmpeg reads well but the clips are never made of: only the
      // formats we ship are opened, whatever the file's name.
      {"a Y4M stream", std::string("YUV4MPEG2 W2 H2 F12:1 C420jpeg\nFRAME\n") + std::string(6, '\x80')},
      {"a playlist",
       "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n" + Clip("Zarn_Red") + "\n#EXT-X-ENDLIST\n"}};
  for (const Case& c : cases) {
    const std::string path = (folder.path / "bad.mp4").string();
    std::ofstream(path, std::ios::binary) << c.content;
    PromoVideoDecoder d;
    std::string error;
    EXPECT_FALSE(d.Open(path, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

struct PromoVideoPlayerTest : test::StudioTest {};

TEST_F(PromoVideoPlayerTest, FramesReachTheImageTextureOnTheMainThread) {
  Node* n = engine->CreateNode("Video");
  auto* image = n->AddComponent<Image>();
  auto* player = n->AddComponent<PromoVideoPlayer>();
  player->Target = image;
  std::string error;
  EXPECT_FALSE(player->Play("CrossPromoVideos/missing", &error));
  EXPECT_NE(error.find("missing"), std::string::npos);
  ASSERT_TRUE(player->Play("CrossPromoVideos/Zarn_Red", &error)) << error;
  ASSERT_TRUE(image->GetSprite());
  const auto& texture = image->GetSprite()->GetTexture();
  const uint32_t before = texture->Version();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (player->LoopsShown() < 1 && std::chrono::steady_clock::now() < deadline) {
    engine->Tick(kFrameStep);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(player->LoopsShown(), 1);
  EXPECT_GT(player->FramesShown(), kClipFrames / 2);
  EXPECT_NE(texture->Version(), before);
  EXPECT_EQ(texture->Width(), 180);
  player->Stop();
  EXPECT_FALSE(player->IsPlaying());
}

}  // namespace
}  // namespace zarn
