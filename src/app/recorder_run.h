// The runner's gameplay recorder options. `--record FILE` records every run of the invocation
// (window, headless or autopilot levels) into one recording file, written again after each run;
// `--replay FILE` plays each recorded run back in a fresh engine (headless with --headless or
// without a display, else in a window), checks every physics step's state hash against the
// recording and prints where the runs first differ. The file format is described in
// game/recorder/recording_file.h.
#pragma once

#include <functional>
#include <string>

namespace zarn {

class RenderSystem;

struct RecorderArgs {
  std::string record;  ///< --record FILE
  std::string replay;  ///< --replay FILE
  bool headless = false;
  std::string dataDir;
  int repeat = 1;  ///< --replay-repeat N: replay each run N times and compare them with each other
  std::function<void(RenderSystem&)> setUpRender;  ///< a window replay's screen pass, from the runner
};

/// --record: installs the session hook that records every run into `args.record`.
void StartRecording(const RecorderArgs& args);

/// --replay: 0 when every run replayed to the recorded hashes, 1 when one differed, 2 when the file
/// was refused.
int RunReplay(const RecorderArgs& args);

}  // namespace zarn
