// The promotion decoder where FFmpeg's libraries are not built (the browser build): every clip
// fails to open with the reason, so the promotion view hides itself and logs once, as for a
// missing clip.
#include "services/promo_video_decoder.h"

namespace zarn {

struct PromoVideoDecoder::Impl {};

namespace {
constexpr const char* kUnavailable = "video decoding is not built into this platform";
}  // namespace

PromoVideoDecoder::PromoVideoDecoder() = default;
PromoVideoDecoder::~PromoVideoDecoder() = default;

bool PromoVideoDecoder::Open(const std::string& path, std::string* error) {
  if (error) *error = std::string(kUnavailable) + " (" + path + ")";
  return false;
}

bool PromoVideoDecoder::DecodeNext(VideoFrame&) { return false; }
void PromoVideoDecoder::Start() {}
void PromoVideoDecoder::Run() {}
void PromoVideoDecoder::Stop() {}
bool PromoVideoDecoder::TakeFrame(double, VideoFrame&) { return false; }

int PromoVideoDecoder::CountFrames(const std::string&, std::string* error) {
  if (error) *error = kUnavailable;
  return -1;
}

}  // namespace zarn
