/*
 * Records played levels as inputs, frame times and a state hash per physics step, and replays such
 * a recording to see whether the game still comes out the same. Recording runs through a session
 * hook, which settles the seed before the scene, attaches a recorder to the hole after the start
 * and writes the file as the session ends. A replay gives each run a new engine, session and
 * scratch folder, turns down a level layout or physics step that differs, then feeds the recorded
 * frames and inputs and compares hashes. The hook must be in place before the session starts.
 */
#include "app/recorder_run.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/game_session.h"
#include "app/stop_signal.h"
#include "engine/assets/paths.h"
#include "engine/core/engine.h"
#include "engine/core/routine_scheduler.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/render/render_system.h"
#include "engine/render/screen.h"
#include "game/flow/game_controller.h"
#include "game/recorder/recording_file.h"
#include "game/recorder/state_hash.h"
#include "game/recorder/zarn_gameplay_recorder.h"
#include "game/runtime/level.h"
#include "platform/headless/headless_platform.h"
#include "platform/sdl2/sdl_platform.h"
#include "play/hole/black_hole.h"
#include "sdk/build_settings.h"

namespace zarn {

namespace {

// Chains the piece names in their order, so a renamed, added, removed or reordered piece changes
// the digest; piece positions do not enter it.
uint64_t LevelDigest() {
  uint64_t h = HashBytes("", 0);
  GameController* game = GameController::Instance();
  Level* level = game ? game->LevelRef.Get() : nullptr;
  if (!level) return h;
  for (const auto& p : level->CurrentMeta().Pieces) {
    h = HashBytes(p.Name.data(), p.Name.size(), h);
    // The separator keeps name boundaries in the hash: without it the pieces "ab", "c" and "a",
    // "bc" would feed in the same bytes.
    h = HashBytes("\n", 1, h);
  }
  return h;
}

// Returns null when the game, its level or the hole is absent. A recorder already on the hole's
// node is reused, so a second call does not add another one.
ZarnGameplayRecorder* AttachRecorder() {
  GameController* game = GameController::Instance();
  Level* level = game ? game->LevelRef.Get() : nullptr;
  BlackHole* hole = level ? level->BlackHoleRef.Get() : nullptr;
  if (!hole) return nullptr;
  Node& node = hole->GetNode();
  if (auto* r = node.GetComponent<ZarnGameplayRecorder>()) return r;
  return node.AddComponent<ZarnGameplayRecorder>();
}

// Notes every frame's tick length, exactly as passed.
class FrameTap : public EngineSystem {
 public:
  // The tap registers itself here and unregisters in its destructor, so it must be destroyed while
  // the engine still lives.
  FrameTap(Engine& engine, RecordedRun& run) : _engine(engine), _run(run) { engine.AddSystem(this, -1000); }
  ~FrameTap() override { _engine.RemoveSystem(this); }
  void OnFrameBegin() override { _run.AddFrame(_engine.TimeData().tickSeconds); }

 private:
  Engine& _engine;
  RecordedRun& _run;
};

class RecordingHook final : public SessionHook {
 public:
  explicit RecordingHook(std::string path) : _path(std::move(path)) {
    _file.gameVersion = sdk::build::kAppVersion;
  }

  void BeforeScene(SessionOptions& o) override {
    if (!o.seed) o.seed = 1;  // a replay needs the seed; an unseeded run gets a fixed one
    // One hook serves several sessions, and Ending moves the previous run away, so each session
    // starts from an empty one.
    _run = RecordedRun{};
    _run.seed = *o.seed;
    _run.settings = CaptureRunSettings();
  }

  void AfterStart(Engine& engine, const SessionOptions&) override {
    _recorder = AttachRecorder();
    if (!_recorder) {
      Log::Error("Recorder", "no hole in this scene: nothing is recorded");
      return;
    }
    // No null checks are needed here: AttachRecorder has just reached the hole through this same
    // game and level.
    GameController* game = GameController::Instance();
    _run.level = game->LevelRef->CurrentMeta().Level;
    _run.levelDigest = LevelDigest();
    _run.width = Screen::Width();
    _run.height = Screen::Height();
    _run.fixedStep = Time::FixedDeltaTime();
    _recorder->DrivesHole = true;
    // Every step adds one hash, and every CheckInterval-th step also a checkpoint with a hash per
    // body, which lets a replay name the body that parted.
    _recorder->OnStep = [this](int index) {
      const bool check = index % RecordedRun::CheckInterval == 0;
      StepState s = _trace.Capture(check);
      _run.hashes.push_back(s.hash);
      if (!check) return;
      RecordedRun::Check c{index, s.worldHash, {}};
      // Only the low 32 bits of each body hash are kept.
      for (uint64_t b : s.bodyHashes) c.bodies.push_back(static_cast<uint32_t>(b));
      _run.checks.push_back(std::move(c));
    };
    _recorder->StartRecord();
    // The tap joins last, so the frame list begins with the first frame after the start, which is
    // also where ReplayOnce begins feeding frames.
    _tap = std::make_unique<FrameTap>(engine, _run);
  }

  void Ending(Engine&) override {
    // The tap writes into _run by reference, so it goes before _run is moved into the file below.
    _tap.reset();
    if (!_recorder) return;
    _recorder->StopRecord();
    _run.startStep = _recorder->FirstRecordedStep;
    _run.input.Inputs = _recorder->Touches;
    _recorder = nullptr;
    if (_run.input.Inputs.empty()) {
      Log::Warning("Recorder", "level " + std::to_string(_run.level) + " never started: no run recorded");
      return;
    }
    // The whole file is rewritten after each session with all runs so far, so earlier runs stay in
    // it.
    _file.runs.push_back(std::move(_run));
    if (Files::WriteAtomic(_path, WriteRecording(_file)))
      std::printf("recorder: %zu run(s) in %s\n", _file.runs.size(), _path.c_str());
    else
      std::fprintf(stderr, "zarnball: cannot write the recording %s\n", _path.c_str());
  }

 private:
  std::string _path;
  Recording _file;
  RecordedRun _run;
  RunTrace _trace;
  ZarnGameplayRecorder* _recorder = nullptr;
  std::unique_ptr<FrameTap> _tap;
};

// Replays one run in its own engine: the recorded settings, seed and screen, the recorded frame
// times, and the samples fed from the recorded physics step on.
class ReplayHook final : public SessionHook {
 public:
  explicit ReplayHook(const RecordedRun& run) : _run(run) {}
  void BeforeScene(SessionOptions& o) override {
    ApplyRunSettings(_run.settings);
    o.seed = _run.seed;
    o.level = _run.level;
  }
  // Refers to the caller's recording, which must outlive the hook.
  const RecordedRun& _run;
};

struct ReplayResult {
  // Also set when the replay could not be set up; the trace is then empty and must not be
  // compared.
  bool refused = false;
  RunTrace trace;
};

// In a window the recorded frames are shown at their own pace; the window's input is not read.
ReplayResult ReplayOnce(const RecordedRun& run, const RecorderArgs& args, SdlPlatform* window,
                        bool keepBodies) {
  ReplayResult out;
  Engine engine;
  InputSystem input(engine);
  std::unique_ptr<RenderSystem> render;
  if (window) {
    render = std::make_unique<RenderSystem>(engine);
    render->SetDevice(window->Device());
    if (args.setUpRender) args.setUpRender(*render);
  }
  Screen::SetSize(run.width, run.height);
  ReplayHook hook(run);
  SessionHook::Current = &hook;
  std::string why;
  const std::string dir = Files::MakeScratchFolder("zarn_replay_", &why);
  if (dir.empty()) {
    std::printf("replay: %s\n", why.c_str());
    out.refused = true;
    return out;
  }
  {
    // The session lives in this inner block so that it is gone before its scratch folder is
    // removed.
    GameSession session(engine);
    SessionOptions o;
    o.dataDir = dir;
    o.bootBeforeFirstFrame = true;  // the replay plays the game, not the boot
    const bool started = session.Start(o);
    SessionHook::Current = nullptr;
    ZarnGameplayRecorder* recorder = started ? AttachRecorder() : nullptr;
    if (!recorder) {
      std::printf("replay: level %d could not be set up\n", run.level);
      // A refusal sets the flag and falls through instead of returning, so the scratch folder is
      // still removed.
      out.refused = true;
    } else if (LevelDigest() != run.levelDigest) {
      std::printf("replay: refused: level %d is laid out differently from the recorded one\n", run.level);
      out.refused = true;
    } else if (Time::FixedDeltaTime() != run.fixedStep) {
      std::printf("replay: refused: the physics step differs from the recorded one\n");
      out.refused = true;
    } else {
      recorder->OnStep = [&](int index) {
        // Body hashes are needed at every step only to compare replays with each other; against
        // the recording the checkpoints suffice, as it holds no others.
        out.trace.Add(out.trace.Capture(keepBodies || index % RecordedRun::CheckInterval == 0));
      };
      recorder->ReplayFromStep(run.input, run.startStep);
      bool open = true;
      // Frames are stored as runs of equal length: a count of 3 with dt 0.016 means three ticks of
      // 0.016 s.
      for (const auto& [count, dt] : run.frames) {
        for (int i = 0; i < count && !StopSignal(); ++i) {
          if (!window) {
            HeadlessPlatform::Step(engine, dt);
            continue;
          }
          const double start = SdlPlatform::Seconds();
          // Once the window is closed, open stays false and events are no longer pumped, but
          // ticking goes on without drawing or waiting, so the trace still reaches the end.
          open = open && window->PumpEvents(engine, nullptr);
          Screen::SetSize(run.width, run.height);  // the steering scales by the recorded screen
          engine.Tick(dt);
          if (open) window->Present();
          const double spent = SdlPlatform::Seconds() - start;
          // Sleeps off what is left of the frame: with dt 0.016 and 0.004 s spent, about 0.012 s.
          // A late frame does not wait.
          if (open && spent < dt) std::this_thread::sleep_for(std::chrono::duration<double>(dt - spent));
        }
      }
      recorder->StopReplay();
    }
  }
  Files::RemoveAll(dir);
  return out;
}

// A replay cut short compares nothing: it says so and ends with the shell's status for the signal.
int StoppedBy(int sig) {
  std::printf("replay: stopped by signal %d\n", sig);
  // SIGINT is 2, so Ctrl-C ends with 130.
  return 128 + sig;
}

}  // namespace

void StartRecording(const RecorderArgs& args) {
  // Static because SessionHook::Current is a plain pointer and the hook has to outlive this call.
  static std::unique_ptr<RecordingHook> hook;
  hook = std::make_unique<RecordingHook>(args.record);
  SessionHook::Current = hook.get();
}

// Returns 0 when everything matched, 1 when some replay differed, 2 when the recording was
// unreadable or refused, and 128 plus the signal when stopped.
int RunReplay(const RecorderArgs& args) {
  std::string text, error;
  std::error_code ec;
  // The size is checked before the file is read into memory. If the size cannot be had, ReadAll
  // below gets to report the failure.
  if (const uintmax_t size = std::filesystem::file_size(args.replay, ec);
      !ec && size > Recording::MaxFileBytes) {
    std::fprintf(stderr,
                 "zarnball: refused to replay %s: %ju bytes, more than the %zu a recording may hold\n",
                 args.replay.c_str(), size, Recording::MaxFileBytes);
    return 2;
  }
  if (!Files::ReadAll(args.replay, text)) {
    std::fprintf(stderr, "zarnball: cannot read the recording %s\n", args.replay.c_str());
    return 2;
  }
  std::optional<Recording> rec = ParseRecording(text, &error);
  if (!rec) {
    std::fprintf(stderr, "zarnball: %s: %s\n", args.replay.c_str(), error.c_str());
    return 2;
  }
  if (std::string why = RecordingRefusal(*rec, sdk::build::kAppVersion); !why.empty()) {
    std::fprintf(stderr, "zarnball: refused to replay %s: %s\n", args.replay.c_str(), why.c_str());
    return 2;
  }
  HeadlessPlatform platform;
  HeadlessOptions headless;
  headless.render = false;
  platform.Open(headless);
  std::unique_ptr<SdlPlatform> window;
  std::string why;
  if (!args.headless && SdlPlatform::DisplayAvailable(why)) {
    window = std::make_unique<SdlPlatform>();
    SdlPlatformOptions o;
    o.width = rec->runs.front().width;
    o.height = rec->runs.front().height;
    // Without a usable window the pointer stays null and ReplayOnce steps headless.
    if (!window->Open(o)) window.reset();
  }
  int differing = 0;
  for (const RecordedRun& run : rec->runs) {
    ReplayResult first = ReplayOnce(run, args, window.get(), args.repeat > 1);
    // Checked before any comparison, since a replay cut short has fewer steps and would look like
    // a difference.
    if (int sig = StopSignal()) return StoppedBy(sig);
    if (first.refused) return 2;
    std::string d = RunTrace::FirstDifference(run.hashes, first.trace.Hashes());
    if (!d.empty()) {
      // Name a body at the first checkpoint at or after the parting step.
      const std::vector<uint64_t> played = first.trace.Hashes();
      // Ends at the first unequal hash, or at the shorter length when one list is the beginning of
      // the other.
      size_t step = 0;
      while (step < played.size() && step < run.hashes.size() && played[step] == run.hashes[step]) ++step;
      for (const RecordedRun::Check& c : run.checks) {
        // Checkpoints before the parting step still agreed. With checkpoints 100 steps apart and a
        // parting at step 130, the one at 200 is the first tried.
        if (c.index < static_cast<int64_t>(step)) continue;
        if (std::string where = first.trace.DifferenceAt(c.index, c.worldHash, c.bodies); !where.empty()) {
          d += "; " + where;
          break;
        }
      }
    }
    std::printf("replay: level %d, %zu steps: %s\n", run.level, run.hashes.size(),
                d.empty() ? "every step's state hash equals the recording's" : d.c_str());
    differing += !d.empty();
    // The replay above counts as the first, so a repeat of 3 runs two more, without the window,
    // and compares them with that replay rather than with the recording.
    for (int k = 1; k < args.repeat; ++k) {
      ReplayResult again = ReplayOnce(run, args, nullptr, true);
      if (int sig = StopSignal()) return StoppedBy(sig);
      std::string dd = RunTrace::FirstDifference(first.trace, again.trace);
      std::printf("replay: level %d, replay %d against replay 1: %s\n", run.level, k + 1,
                  dd.empty() ? "the same at every step" : dd.c_str());
      differing += !dd.empty();
    }
  }
  return differing ? 1 : 0;
}

}  // namespace zarn
