// Decodes a promotion clip with FFmpeg's libraries on a worker thread into RGBA frames (rows bottom
// first, as textures want them) scaled to fit MaxSide. The worker keeps a few frames ahead in a
// small queue and, at the end of the clip, seeks back and goes on, shifting the timestamps by the
// clip's length, so a loop has no gap. The main thread only ever takes what is ready: it never
// waits for the worker.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zarn {

struct VideoFrame {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  double time = 0;  ///< seconds from the first frame of the first loop
  int index = 0;    ///< frame number within its loop
  int loop = 0;
};

class PromoVideoDecoder {
 public:
  static constexpr int MaxSide = 512;
  static constexpr size_t QueueFrames = 4;

  PromoVideoDecoder();
  ~PromoVideoDecoder();
  PromoVideoDecoder(const PromoVideoDecoder&) = delete;
  PromoVideoDecoder& operator=(const PromoVideoDecoder&) = delete;

  /// Opens the clip and decodes its first frame (a corrupt file fails here); false with the reason.
  bool Open(const std::string& path, std::string* error);
  /// Starts the worker.
  void Start();
  void Stop();
  /// The latest frame due at `playTime` (seconds since playing began); false when none is newer
  /// than the one taken before. Never blocks on the worker.
  bool TakeFrame(double playTime, VideoFrame& out);
  /// The worker stopped on a decoding error (a clip corrupt past its first frame).
  bool Failed() const { return _failed; }
  const std::string& Error() const { return _error; }
  int Width() const { return _width; }
  int Height() const { return _height; }

  /// Decodes the whole clip once (tests, tools): its frame count, or -1 with the reason.
  static int CountFrames(const std::string& path, std::string* error);

 private:
  struct Impl;
  void Run();
  bool DecodeNext(VideoFrame& out);

  std::unique_ptr<Impl> _impl;
  std::thread _worker;
  std::mutex _mutex;
  std::condition_variable _space;
  std::deque<VideoFrame> _queue;
  std::atomic<bool> _stop{false};
  std::atomic<bool> _failed{false};
  std::string _error;
  int _width = 0, _height = 0;
  double _loopOffset = 0;
  double _lastTime = 0;
  int _loop = 0, _index = 0;
  VideoFrame _first;
  bool _haveFirst = false;
};

}  // namespace zarn
