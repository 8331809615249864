/*
 * Turns an H.264 MP4 clip into a looping run of RGBA frames. Open sets up FFmpeg and decodes the
 * first frame on the caller's thread; Start queues that frame and launches Run, which calls
 * DecodeNext whenever the queue has room; TakeFrame empties the queue from the playing side. The
 * mutex covers the queue, while the FFmpeg state and the loop counters have no lock: they belong
 * to the caller until Start, then to the worker until Stop has joined it.
 */
#include "services/promo_video_decoder.h"

#include <algorithm>
#include <cstring>
#include <system_error>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace zarn {

struct PromoVideoDecoder::Impl {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwsContext* sws = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int stream = -1;
  double timeBase = 0;
  double frameDuration = 1.0 / 30;
  bool draining = false;
  std::vector<uint8_t> scratch;

  // Each of these calls accepts null, so an Impl that Open gave up half-way is released like a
  // complete one.
  ~Impl() {
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }
};

namespace {
constexpr const char* kFormats = "mov,mp4";
constexpr const char* kCodecs = "h264";

std::string AvError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof buf);
  return buf;
}
}  // namespace

PromoVideoDecoder::PromoVideoDecoder() = default;
PromoVideoDecoder::~PromoVideoDecoder() { Stop(); }

bool PromoVideoDecoder::Open(const std::string& path, std::string* error) {
  // Dropping _impl frees whatever was opened so far and makes a later Start do nothing.
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    _impl.reset();
    return false;
  };
  _impl = std::make_unique<Impl>();
  Impl& d = *_impl;
  // Only what the clips are made of (tools/promo_video): an MP4 file of H.264. Any other demuxer,
  // protocol or decoder FFmpeg has is refused, whatever the file claims to be.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "format_whitelist", kFormats, 0);
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  av_dict_set(&options, "codec_whitelist", kCodecs, 0);
  const int opened = avformat_open_input(&d.format, path.c_str(), av_find_input_format("mp4"), &options);
  av_dict_free(&options);
  if (opened < 0) return fail("cannot open: " + AvError(opened));
  if (int rc = avformat_find_stream_info(d.format, nullptr); rc < 0)
    return fail("no stream info: " + AvError(rc));
  const AVCodec* codec = nullptr;
  d.stream = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (d.stream < 0 || !codec) return fail("no video stream");
  AVStream* st = d.format->streams[d.stream];
  d.codec = avcodec_alloc_context3(codec);
  if (!d.codec || avcodec_parameters_to_context(d.codec, st->codecpar) < 0)
    return fail("bad codec parameters");
  d.codec->thread_count = 1;
  av_dict_set(&options, "codec_whitelist", kCodecs, 0);
  const int codecOpened = avcodec_open2(d.codec, codec, &options);
  av_dict_free(&options);
  if (codecOpened < 0) return fail("cannot open the codec: " + AvError(codecOpened));
  if (d.codec->width <= 0 || d.codec->height <= 0 || d.codec->width > 8192 || d.codec->height > 8192)
    return fail("bad frame size");
  d.timeBase = av_q2d(st->time_base);
  if (st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0)
    d.frameDuration = 1 / av_q2d(st->avg_frame_rate);
  // Only shrinks, then rounds both sides down to even numbers: 1024x578 has scale 0.5, giving
  // 512x289 and then 512x288. The minimum of 2 keeps a very flat clip from ending up with height
  // 0.
  const double scale = std::min(1.0, double(MaxSide) / std::max(d.codec->width, d.codec->height));
  _width = std::max(2, int(d.codec->width * scale) & ~1);
  _height = std::max(2, int(d.codec->height * scale) & ~1);
  d.packet = av_packet_alloc();
  d.frame = av_frame_alloc();
  if (!d.packet || !d.frame) return fail("out of memory");
  if (!DecodeNext(_first)) return fail("no frame decodes");
  _haveFirst = true;
  return true;
}

// One frame in decoding order; at the end of the clip, seeks back and continues the next loop.
bool PromoVideoDecoder::DecodeNext(VideoFrame& out) {
  Impl& d = *_impl;
  int restarts = 0;
  for (;;) {
    int rc = avcodec_receive_frame(d.codec, d.frame);
    if (rc == 0) {
      const int64_t ts = d.frame->best_effort_timestamp;
      // A frame without a timestamp is placed by its number: frame 45 at 1/30 s each lands at 1.5
      // s.
      const double t = ts == AV_NOPTS_VALUE ? _index * d.frameDuration : ts * d.timeBase;
      const AVPixelFormat fmt = static_cast<AVPixelFormat>(d.frame->format);
      d.sws = sws_getCachedContext(d.sws, d.frame->width, d.frame->height, fmt, _width, _height,
                                   AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
      if (!d.sws) return false;
      const int stride = _width * 4;
      d.scratch.resize(size_t(stride) * _height);
      uint8_t* dst[4] = {d.scratch.data(), nullptr, nullptr, nullptr};
      int dstStride[4] = {stride, 0, 0, 0};
      sws_scale(d.sws, d.frame->data, d.frame->linesize, 0, d.frame->height, dst, dstStride);
      out.width = _width;
      out.height = _height;
      out.rgba.resize(d.scratch.size());
      for (int y = 0; y < _height; ++y)  // textures keep the bottom row first
        std::memcpy(out.rgba.data() + size_t(y) * stride, d.scratch.data() + size_t(_height - 1 - y) * stride,
                    stride);
      _lastTime = t;
      out.time = _loopOffset + t;
      out.index = _index++;
      out.loop = _loop;
      av_frame_unref(d.frame);
      return true;
    }
    if (rc == AVERROR_EOF) {
      // The clip's end: the next loop starts one frame after this one's last.
      if (_index == 0 || ++restarts > 1) return false;
      // With 90 frames at 30 per second, starting at 0, the last time is about 2.967 s; the offset
      // grows by 3.0 s, which is when the next loop's first frame is due.
      _loopOffset += _lastTime + d.frameDuration;
      ++_loop;
      _index = 0;
      // Having reported the end, the decoder takes no more packets until it is flushed.
      avcodec_flush_buffers(d.codec);
      if (av_seek_frame(d.format, d.stream, 0, AVSEEK_FLAG_BACKWARD) < 0) return false;
      d.draining = false;
      continue;
    }
    if (rc != AVERROR(EAGAIN)) return false;
    if (d.draining) return false;
    rc = av_read_frame(d.format, d.packet);
    if (rc < 0) {
      // Any read error counts as the end of the file. The null packet makes the decoder release
      // the frames it still holds, after which it reports AVERROR_EOF above.
      d.draining = true;
      avcodec_send_packet(d.codec, nullptr);
      continue;
    }
    if (d.packet->stream_index == d.stream)
      avcodec_send_packet(d.codec, d.packet);  // bad packets are skipped
    av_packet_unref(d.packet);
  }
}

void PromoVideoDecoder::Start() {
  if (!_impl || _worker.joinable()) return;
  _stop = false;
  // Queued before the worker exists, so the first frame stays ahead of those the worker adds.
  if (_haveFirst) {
    std::lock_guard lock(_mutex);
    _queue.push_back(std::move(_first));
    _haveFirst = false;
  }
  try {
    _worker = std::thread([this] { Run(); });
  } catch (const std::system_error& e) {  // no thread to be had: the clip shows no frames
    std::lock_guard lock(_mutex);
    _error = std::string("no decoding thread: ") + e.what();
    _failed = true;
  }
}

void PromoVideoDecoder::Run() {
  for (;;) {
    VideoFrame f;
    {
      std::unique_lock lock(_mutex);
      _space.wait(lock, [this] { return _stop || _queue.size() < QueueFrames; });
      if (_stop) return;
    }
    // Decodes without holding the mutex, so TakeFrame can collect frames meanwhile.
    if (!DecodeNext(f)) {
      std::lock_guard lock(_mutex);
      // The text is written before the flag because Error() takes no lock: a caller that sees
      // Failed() return true finds the text complete.
      _error = "decoding stopped";
      _failed = true;
      return;
    }
    std::lock_guard lock(_mutex);
    _queue.push_back(std::move(f));
  }
}

void PromoVideoDecoder::Stop() {
  {
    std::lock_guard lock(_mutex);
    // Set under the mutex so that the worker cannot test the condition, miss the notification and
    // then sleep on, which would hang the join.
    _stop = true;
  }
  _space.notify_all();
  if (_worker.joinable()) _worker.join();
}

bool PromoVideoDecoder::TakeFrame(double playTime, VideoFrame& out) {
  std::unique_lock lock(_mutex, std::try_to_lock);
  if (!lock.owns_lock()) return false;  // the worker is handing a frame in: next frame then
  bool took = false;
  // Skips to the newest due frame: at 0.1 s, with frames queued for 0.033, 0.067, 0.1 and 0.133,
  // the first three leave the queue and the third is returned. The small tolerance absorbs
  // rounding in the summed times.
  while (!_queue.empty() && _queue.front().time <= playTime + 1e-6) {
    out = std::move(_queue.front());
    _queue.pop_front();
    took = true;
  }
  lock.unlock();
  if (took) _space.notify_one();
  return took;
}

int PromoVideoDecoder::CountFrames(const std::string& path, std::string* error) {
  PromoVideoDecoder d;
  if (!d.Open(path, error)) return -1;
  // Open has already decoded the first frame; the first one belonging to loop 1 ends the count.
  int count = 1;
  VideoFrame f;
  while (d.DecodeNext(f) && f.loop == 0) ++count;
  return count;
}

}  // namespace zarn
