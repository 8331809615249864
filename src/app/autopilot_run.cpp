#include "app/autopilot_run.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

#include "app/autopilot.h"
#include "app/stop_signal.h"
#include "engine/assets/paths.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/render_system.h"
#include "game/flow/game_controller.h"
#include "game/levels/level_creator.h"
#include "game/levels/level_file_codec.h"
#include "game/runtime/level.h"
#include "game/wallet/player_manager.h"
#include "platform/headless/headless_platform.h"
#include "play/ball/protect_ball.h"
#include "play/fever/fever.h"
#include "play/hole/black_hole.h"

namespace zarn {

namespace {

// Both the game step and the frame-count limits use this fixed length, so how fast the machine
// runs does not change how much game time a frame covers.
constexpr double kFrame = 1.0 / 60;
// A level that has not started after this many game seconds never will (touch blocked).
constexpr double kStartLimit = 10;
// A result screen the bot cannot leave within this many game seconds counts as stuck; the run ends.
constexpr double kScreenLimit = 20;

using Clock = std::chrono::steady_clock;

// Brackets the render system's phase (order 100) so its time can be taken out of the frame.
class RenderClock : public EngineSystem {
 public:
  // The start and end clocks must be given the same mark: the one at order 99 writes it and the
  // one at 101 reads it. Both references have to outlive the clock.
  RenderClock(Engine& engine, Clock::time_point& mark, bool isEnd, double& renderMs)
      : _engine(engine), _mark(mark), _isEnd(isEnd), _renderMs(renderMs) {
    engine.AddSystem(this, isEnd ? 101 : 99);
  }
  // The engine was given a plain pointer to this object, so it must be taken out while the engine
  // still exists.
  ~RenderClock() override { _engine.RemoveSystem(this); }
  void OnRender() override {
    if (!_isEnd) {
      _mark = Clock::now();
      return;
    }
    _renderMs += std::chrono::duration<double, std::milli>(Clock::now() - _mark).count();
  }

 private:
  Engine& _engine;
  Clock::time_point& _mark;
  bool _isEnd;
  double& _renderMs;
};

// The seed a level of a seeded run starts from. Each level is a fresh session, and a session is
// seeded so that it can be recorded and replayed; with the run's seed itself every level started
// from the same draws. splitmix32's finaliser over the pair: neighbouring seeds and levels land far
// apart.
uint32_t AutopilotLevelSeed(uint32_t seed, int level) {
  uint32_t x = seed ^ (static_cast<uint32_t>(level) * 0x9E3779B9u);
  x = (x ^ (x >> 16)) * 0x85EBCA6Bu;
  x = (x ^ (x >> 13)) * 0xC2B2AE35u;
  return x ^ (x >> 16);
}

// Reorders `ms` while picking the percentiles, so the frame order is lost to the caller. With no
// frames the times keep their zero defaults.
void FillFrameStats(LevelRun& run, std::vector<double>& ms) {
  run.frames = static_cast<int>(ms.size());
  if (ms.empty()) return;
  double total = 0;
  for (double m : ms) total += m;
  run.frameMsMean = total / ms.size();
  run.frameMsWorst = *std::max_element(ms.begin(), ms.end());
  // Index of the 99th percentile: 200 frames give 198, a single frame gives 0.
  const size_t k = std::min(ms.size() - 1, static_cast<size_t>(0.99 * ms.size()));
  std::nth_element(ms.begin(), ms.begin() + k, ms.end());
  run.frameMsP99 = ms[k];
  const size_t half = ms.size() / 2;
  // Everything before k is already no larger than ms[k], so the median is sought only there. With
  // 200 frames that is index 100 among the first 198. With one or two frames half equals k, the
  // call does nothing and both percentiles are the same value.
  std::nth_element(ms.begin(), ms.begin() + half, ms.begin() + k);
  run.frameMsP50 = ms[half];
}

// The ball's trigger moves what touched it under the killed-animation root; the nearest one there
// is the object that ended the run.
void FindKiller(const Level& level, LevelRun& run) {
  // Without the root or the ball the killer fields stay as the caller left them, which is why
  // takeResult clears the name first.
  Node* root = level.KilledAnimRoot.Get();
  Node* ball = level.ProtectBallRef ? &level.ProtectBallRef->GetNode() : nullptr;
  if (!root || !ball) return;
  const Vec3 b = ball->Position();
  float best = 1e30f;
  for (size_t i = 0; i < root->ChildCount(); ++i) {
    Node* n = root->Child(i);
    const Vec3 d = n->Position() - b;
    const float s = d.x * d.x + d.y * d.y + d.z * d.z;
    // Squared distances order the same as real ones, so no root is needed; on a tie the earlier
    // child stays.
    if (s >= best) continue;
    best = s;
    run.killer = n->Name();
    run.killerX = n->Position().x;
    run.killerY = n->Position().y;
    run.killerDz = d.z;
  }
}

LevelRun PlayLevel(int levelNumber, const AutopilotRunOptions& o, HeadlessPlatform& platform, bool first,
                   bool& shotOk) {
  LevelRun run;
  run.level = levelNumber;
  Engine engine;
  InputSystem input(engine);
  RenderSystem render(engine);
  // With nothing drawn and nothing asked of the render phase, it is skipped whole: collecting and
  // batching for the null device is time nobody sees.
  if (platform.Renders() || o.renderWithoutPixels) render.SetDevice(platform.Device());
  if (o.setUpRender) o.setUpRender(render);
  Clock::time_point mark;
  double renderMs = 0;
  RenderClock renderStart(engine, mark, false, renderMs), renderEnd(engine, mark, true, renderMs);

  SessionOptions session = o.session;
  session.level = levelNumber;
  if (session.seed) session.seed = AutopilotLevelSeed(*session.seed, levelNumber);
  session.bootBeforeFirstFrame = true;  // the bot plays the game, not the boot
  session.consentAnswer = ConsentAnswer::Yes;
  GameSession game(engine);
  if (!game.Start(session) || !GameController::Instance() || !GameController::Instance()->LevelRef) {
    run.result = "error";
    return run;
  }
  GameController& controller = *GameController::Instance();
  Level& level = *controller.LevelRef;
  const int savedGemsBefore = PlayerManager::SavedGemAmount();
  for (LevelPiece* piece : level.Pieces)
    if (piece) run.pieces.push_back(piece->GetNode().Name());

  const bool shoot = first && !o.screenshot.empty();
  const int shotFrame =
      o.screenshotAt >= 0 ? std::max(1, static_cast<int>(o.screenshotAt / kFrame + 0.5)) : -1;
  bool shotTaken = false;
  Autopilot::Options botOptions;
  botOptions.takeContinue = o.takeContinue;
  botOptions.multiplyGems = o.multiplyGems;
  Autopilot bot(input, botOptions);
  std::vector<double> frameMs;
  frameMs.reserve(static_cast<size_t>(o.timeout / kFrame) + 16);
  double startedAt = -1;
  int feversAtStart = -1;
  int frame = 0;
  // The result as the screen showed it; the bot then leaves the screen as a player would (a continue
  // taken on the lost screen plays on), and the level is rebuilt behind the next start screen.
  State result = State::WaitingToStart;
  int collectedAtEnd = 0;
  double resultAt = -1;
  auto takeResult = [&](State end) {
    result = end;
    resultAt = Time::GameTimeExact();
    run.seconds = startedAt < 0 ? 0 : resultAt - startedAt;
    if (PlayerManager* wallet = controller.PlayerManagerRef.Get()) collectedAtEnd = wallet->CollectedGem();
    if (BlackHole* hole = level.BlackHoleRef.Get())
      if (Fever* fever = hole->FeverRef.Get()) run.swallowed = fever->SwallowedCount();
    run.gemsInLevel = level.TotalGemCount;
    run.speed = level.Speed;
    run.ballZ = level.BallZ;
    if (level.FinishLine) run.finishZ = level.FinishLine->Position().z;
    run.deathPiece.clear();
    run.killer.clear();
    if (end == State::Dead) {
      ++run.deaths;
      int index = -1;
      LevelPiece* piece = level.FindPieceOnZ(level.BallZ, index);
      run.deathPiece = piece ? piece->GetNode().Name() : "N-A";
      FindKiller(level, run);
    }
  };
  for (; !StopSignal();) {
    ++frame;
    const State before = controller.GameState();
    if (before == State::Playing && startedAt < 0) startedAt = Time::GameTimeExact();
    if ((before == State::Won || before == State::Dead) && resultAt < 0) takeResult(before);
    if (before == State::Playing) resultAt = -1;  // a continue: the run goes on
    const double played = startedAt < 0 ? 0 : Time::GameTimeExact() - startedAt;
    const bool timedOut = played >= o.timeout || (startedAt < 0 && frame * kFrame > kStartLimit);
    const bool screenLeft = resultAt >= 0 && before == State::WaitingToStart;
    const bool stuck = resultAt >= 0 && Time::GameTimeExact() - resultAt > kScreenLimit;
    const bool over = screenLeft || stuck || (timedOut && resultAt < 0);
    if (shoot && !shotTaken && (frame == shotFrame || over || resultAt >= 0)) {
      render.RequestScreenshot(o.screenshot);
      shotTaken = true;
    } else if (over) {
      break;
    }
    bot.BeforeFrame(static_cast<float>(kFrame));
    renderMs = 0;
    if (o.probe) o.probe->BeforeFrame();
    const Clock::time_point start = Clock::now();
    HeadlessPlatform::Step(engine, kFrame);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count() - renderMs;
    if (o.probe) o.probe->AfterFrame(before == State::Playing);
    if (before == State::Playing) {
      frameMs.push_back(ms);
      if (BlackHole* hole = level.BlackHoleRef.Get())
        if (Fever* fever = hole->FeverRef.Get()) {
          if (feversAtStart < 0) feversAtStart = fever->FeverCount();
          run.fevers = fever->FeverCount() - feversAtStart;
          run.peakFill = run.fevers > 0 ? 1.0f : std::max(run.peakFill, fever->Fill());
        }
    }
    if (over) break;  // the frame that drew the screenshot
  }
  if (shoot) shotOk = shotTaken && render.ScreenshotsWritten() > 0;

  run.result = result == State::Won ? "won" : result == State::Dead ? "lost" : "timeout";
  if (result == State::WaitingToStart) {
    run.seconds = startedAt < 0 ? 0 : Time::GameTimeExact() - startedAt;
    run.speed = level.Speed;
    run.ballZ = level.BallZ;
    if (level.FinishLine) run.finishZ = level.FinishLine->Position().z;
    if (BlackHole* hole = level.BlackHoleRef.Get())
      if (Fever* fever = hole->FeverRef.Get()) run.swallowed = fever->SwallowedCount();
    run.gemsInLevel = level.TotalGemCount;
  }
  // What the level's end added to the saved balance (a bonus level's claim), and what was collected.
  run.gemsBanked = PlayerManager::SavedGemAmount() - savedGemsBefore;
  run.gems = result == State::WaitingToStart && controller.PlayerManagerRef
                 ? controller.PlayerManagerRef->CollectedGem()
                 : collectedAtEnd;
  FillFrameStats(run, frameMs);
  return run;
}

void PrintRun(const LevelRun& r) {
  std::printf(
      "level %4d  %-7s %6.1f s  swallowed %4d  fevers %d  gems %3d/%-3d  speed %.2f  frame %.2f ms mean, "
      "%.2f ms p50, "
      "%.2f ms p99",
      r.level, r.result.c_str(), r.seconds, r.swallowed, r.fevers, r.gems, r.gemsInLevel, r.speed,
      r.frameMsMean, r.frameMsP50, r.frameMsP99);
  if (!r.deathPiece.empty())
    std::printf("  died on %s (%s at x %.3f, y %.3f, dz %.3f)", r.deathPiece.c_str(), r.killer.c_str(),
                r.killerX, r.killerY, r.killerDz);
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace

// Passes `first` as false, so the screenshot option has no effect here. The caller must have
// opened the platform.
LevelRun PlayAutopilotLevel(int level, const AutopilotRunOptions& options, HeadlessPlatform& platform) {
  bool shotOk = true;
  return PlayLevel(level, options, platform, false, shotOk);
}

std::string AutopilotReportJson(const std::vector<LevelRun>& runs) {
  nlohmann::ordered_json report;
  int won = 0, lost = 0, timedOut = 0;
  nlohmann::ordered_json levels = nlohmann::ordered_json::array();
  for (const LevelRun& r : runs) {
    won += r.result == "won";
    lost += r.result == "lost";
    timedOut += r.result == "timeout";
    nlohmann::ordered_json l;
    l["level"] = r.level;
    l["result"] = r.result;
    l["seconds"] = r.seconds;
    l["swallowed"] = r.swallowed;
    l["fevers"] = r.fevers;
    l["peakFill"] = r.peakFill;
    l["gems"] = r.gems;
    l["gemsInLevel"] = r.gemsInLevel;
    l["gemsBanked"] = r.gemsBanked;
    l["deaths"] = r.deaths;
    l["speed"] = r.speed;
    l["ballZ"] = r.ballZ;
    l["finishZ"] = r.finishZ;
    l["pieces"] = r.pieces;
    if (!r.deathPiece.empty()) l["deathPiece"] = r.deathPiece;
    if (!r.killer.empty())
      l["killer"] = {{"kind", r.killer}, {"x", r.killerX}, {"y", r.killerY}, {"dz", r.killerDz}};
    l["frames"] = r.frames;
    l["frameMsMean"] = r.frameMsMean;
    l["frameMsP50"] = r.frameMsP50;
    l["frameMsP99"] = r.frameMsP99;
    l["frameMsWorst"] = r.frameMsWorst;
    levels.push_back(std::move(l));
  }
  report["autopilot"] = true;
  report["played"] = runs.size();
  report["won"] = won;
  report["lost"] = lost;
  report["timeout"] = timedOut;
  report["levels"] = std::move(levels);
  return report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

namespace {

// The generated levels of a seeded run, as `zarn levels catalogue --seed S` lists them. Each is
// written to its level file before its session: the game draws a level's layout in the session
// before it, from draws that the play there moves, so a change to how one level plays would
// otherwise change the levels after it.
std::map<int, LevelMeta> SeededLayouts(uint32_t seed, const std::vector<int>& levels) {
  const int top = levels.empty() ? -1 : *std::max_element(levels.begin(), levels.end());
  if (top < 0) return {};
  Engine engine;
  auto* creator = engine.CreateNode("LevelCreator")->AddComponent<LevelCreator>();
  creator->Init();
  Random::InitState(seed);
  const GameLevelMeta drawn = creator->CreateLevels(top + 1);
  std::map<int, LevelMeta> out;
  for (const LevelMetaFile& entry : drawn.Levels) {
    if (entry.Level < creator->PremadeNormalLevelCount()) continue;
    LevelMeta& level = out[entry.Level];
    level.Level = entry.Level;
    for (const std::string& name : entry.Pieces)
      level.Pieces.emplace_back(name, creator->PieceNameToDiffIndex[name]);
  }
  return out;
}

}  // namespace

int RunAutopilotLevels(const AutopilotRunOptions& o) {
  const std::map<int, LevelMeta> layouts =
      o.session.seed ? SeededLayouts(*o.session.seed, o.levels) : std::map<int, LevelMeta>{};
  if (!layouts.empty() && !o.session.dataDir.empty()) Paths::SetDataFolder(o.session.dataDir);
  HeadlessPlatform platform;
  HeadlessOptions headless;
  headless.width = o.width;
  headless.height = o.height;
  headless.render = !o.screenshot.empty();  // drawing costs time that nobody would see
  platform.Open(headless);

  std::vector<LevelRun> runs;
  runs.reserve(o.levels.size());
  bool shotOk = true;
  for (size_t i = 0; i < o.levels.size() && !StopSignal(); ++i) {
    if (auto layout = layouts.find(o.levels[i]); layout != layouts.end()) {
      const std::vector<uint8_t> bytes = EncodeLevelFile(layout->second);
      if (!Files::WriteAtomic(LevelCreator::LevelFilePath(layout->first),
                              {reinterpret_cast<const char*>(bytes.data()), bytes.size()}))
        std::fprintf(stderr, "zarnball: cannot write the file of level %d; the game draws it\n",
                     layout->first);
    }
    runs.push_back(PlayLevel(o.levels[i], o, platform, i == 0, shotOk));
    PrintRun(runs.back());
  }
  int won = 0, errors = 0;
  for (const LevelRun& r : runs) {
    won += r.result == "won";
    errors += r.result == "error";
  }
  std::printf("autopilot: %d of %zu levels won\n", won, runs.size());
  int rc = 0;
  if (errors > 0) {
    // A level that could not be set up is a broken build or data folder, not a lost game.
    std::fprintf(stderr, "zarnball: %d of %zu levels ended in error (see the log)\n", errors, runs.size());
    rc = 1;
  }
  if (!o.report.empty()) {
    if (Files::WriteAtomic(o.report, AutopilotReportJson(runs))) {
      std::printf("autopilot: report %s\n", o.report.c_str());
    } else {
      std::fprintf(stderr, "zarnball: cannot write the report %s\n", o.report.c_str());
      rc = 1;
    }
  }
  if (!o.screenshot.empty()) {
    if (shotOk) {
      std::printf("autopilot: screenshot %s\n", o.screenshot.c_str());
    } else {
      std::fprintf(stderr, "zarnball: no screenshot written to %s (%s)\n", o.screenshot.c_str(),
                   platform.Renders() ? "the write failed, see the log" : "no GL");
      rc = 1;
    }
  }
  if (int sig = StopSignal()) {
    std::printf("zarnball: stopped by signal %d after %zu of %zu levels\n", sig, runs.size(),
                o.levels.size());
    return 128 + sig;
  }
  return rc;
}

}  // namespace zarn
