/*
 * Connects a PromoVideoDecoder to a UI image through one texture. Play opens the clip, gives the
 * image a sprite over a blank texture and starts the worker; Update then copies the newest due
 * frame into that texture and advances the clock.
 */
#include "services/promo_video_player.h"

#include <filesystem>

#include "engine/assets/paths.h"
#include "engine/core/component_registry.h"
#include "engine/core/time.h"
#include "engine/log/log.h"
#include "engine/render/texture.h"
#include "engine/ui/image.h"
#include "engine/ui/sprite.h"
#include "services/promo_video_decoder.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(PromoVideoPlayer);

// Defined here because the header only declares PromoVideoDecoder, and destroying the unique_ptr
// needs the full type.
PromoVideoPlayer::PromoVideoPlayer() = default;
PromoVideoPlayer::~PromoVideoPlayer() = default;

void PromoVideoPlayer::VisitFields(FieldVisitor& v) { Visit(v, "Target", Target); }

bool PromoVideoPlayer::Play(const std::string& clip, std::string* error) {
  Stop();
  const std::string path = Paths::Resource(clip + Extension);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    if (error) *error = "no clip " + clip + Extension;
    return false;
  }
  auto decoder = std::make_unique<PromoVideoDecoder>();
  if (!decoder->Open(path, error)) return false;
  _texture =
      std::make_shared<Texture>(decoder->Width(), decoder->Height(),
                                std::vector<uint8_t>(size_t(decoder->Width()) * decoder->Height() * 4, 0));
  if (Image* image = Target.Get()) image->SetSprite(Sprite::FromTexture(_texture, clip));
  decoder->Start();
  _decoder = std::move(decoder);
  _playTime = 0;
  _framesShown = 0;
  _loopsShown = 0;
  _reportedFailure = false;
  return true;
}

void PromoVideoPlayer::Stop() {
  if (_decoder) _decoder->Stop();
  _decoder.reset();
}

// Nothing here resumes the clip on enabling; Play has to be called again.
void PromoVideoPlayer::OnDisable() { Stop(); }

void PromoVideoPlayer::Update() {
  if (!_decoder) return;
  VideoFrame frame;
  // The clock advances only after this call, so the first Update asks for time 0.
  if (_decoder->TakeFrame(_playTime, frame)) {
    _texture->SetPixels(frame.width, frame.height, std::move(frame.rgba));
    ++_framesShown;
    _loopsShown = frame.loop;
  } else if (_decoder->Failed() && !_reportedFailure) {
    // Warns once per Play. The decoder is kept, so IsPlaying() stays true and the last picture
    // remains.
    _reportedFailure = true;
    Log::Warning("PromoVideoPlayer", "the clip stopped decoding: " + _decoder->Error());
  }
  _playTime += Time::UnscaledDeltaTime();
}

}  // namespace zarn
