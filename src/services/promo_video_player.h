// Plays a promotion clip into a UI image: PromoVideoDecoder decodes on its worker, and every frame
// the newest due picture goes into the image's texture. Playback time is real time, so the death
// slow motion does not slow the clip; it loops until stopped.
#pragma once

#include <memory>
#include <string>

#include "engine/core/component.h"

namespace zarn {

class Image;
class Texture;
class PromoVideoDecoder;

class PromoVideoPlayer : public Component {
  ZARN_COMPONENT(PromoVideoPlayer)
 public:
  static constexpr const char* Extension = ".mp4";

  Ref<Image> Target;

  PromoVideoPlayer();
  ~PromoVideoPlayer() override;
  void VisitFields(FieldVisitor& v) override;
  void Update() override;
  void OnDisable() override;

  /// Stops what plays and starts the resource clip (e.g. "CrossPromoVideos/Zarn_Red"), looping;
  /// false with the reason when it is missing or cannot be decoded.
  bool Play(const std::string& clip, std::string* error);
  void Stop();
  bool IsPlaying() const { return _decoder != nullptr; }
  int FramesShown() const { return _framesShown; }
  int LoopsShown() const { return _loopsShown; }

 private:
  std::unique_ptr<PromoVideoDecoder> _decoder;
  std::shared_ptr<Texture> _texture;
  double _playTime = 0;
  int _framesShown = 0;
  int _loopsShown = 0;
  bool _reportedFailure = false;
};

}  // namespace zarn
