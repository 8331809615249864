// TweenManager: owns every tween of one engine and advances them in the engine's after-update phase
// (after Update and frame routines, before LateUpdate). One is created on first use for the current
// engine (TweenManager::Get) and registered with Engine::AddSystem; nobody needs to add it by hand.
// Tweens live in recycled slots, so a steady set of running tweens allocates nothing per frame.
// Killed slots are released (their callbacks destroyed) only once no callback of ours is running.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/core/node.h"
#include "engine/tween/tween.h"

namespace zarn {

constexpr uint32_t kNoTween = UINT32_MAX;

/// What a tween writes to. Node properties keep a Ref to the node.
enum class TweenProp : uint8_t {
  Value,  // private float handed to onValue
  Custom,
  Fade,  // alpha of a colour getter/setter
  Position,
  LocalPosition,
  LocalScale,
  Rotation,
  LocalRotation,
  PunchPosition,
  PunchScale,
  PunchRotation,
  ShakePosition,
  ShakeRotation,
  Path,
  LocalPath,
  Sequence,
};

/// Value type of a custom getter/setter tween (and whether a rotation tween holds a quaternion).
enum class TweenKind : uint8_t { Float, Vec2, Vec3, Quat, Color };

template <class T>
struct TweenAccess {
  std::function<T()> get;
  std::function<void(T)> set;
};
using TweenAccessor = std::variant<std::monostate, TweenAccess<float>, TweenAccess<Vec2>, TweenAccess<Vec3>,
                                   TweenAccess<Quat>, TweenAccess<Color>>;

/// One entry of a sequence: a nested tween (child != kNoTween) or a callback.
struct SequenceItem {
  double start = 0;   // seconds into the sequence
  double length = 0;  // the child's duration times its loops
  uint32_t child = kNoTween;
  std::function<void()> callback;
};

// Fields the per-frame step reads come first, so a running tween touches few cache lines.
struct TweenSlot {
  uint32_t generation = 1;
  uint32_t parent = kNoTween;
  bool inUse = false;
  bool started = false;  // start values captured
  bool playing = true;
  bool complete = false;  // reached its end (kept by autoKill = false, or nested)
  bool autoKill = true;
  bool realtime = false;
  bool hasLife = false;    // target object bounds the tween's life
  bool nodeBound = false;  // `node` is the tween's subject
  TweenProp prop = TweenProp::Value;
  TweenKind kind = TweenKind::Float;
  RotateMode rotateMode = RotateMode::Fast;
  LoopType loopType = LoopType::Restart;
  Ease ease = Ease::OutQuad;
  uint8_t axisMask = 7;  // moves of single axes: bit 0 = x, 1 = y, 2 = z
  bool relative = false;
  bool from = false;
  int loops = 1;  // < 0: endless
  int loop = 0;   // loop of `position`
  float delay = 0;
  float duration = 0;  // one loop; for a sequence the span of its items
  float easeParam = 1;
  float easePeriod = 0;
  double elapsed = 0;   // root tweens: seconds advanced, delay included
  double position = 0;  // seconds after the delay, within [0, duration * loops]
  Ref<Node> node;
  // Start and end value, four floats whatever the type (vectors, quaternion xyzw, colour rgba).
  Vec4 start, end;
  std::function<void()> onUpdate, onStepComplete, onComplete;

  int32_t activePos = -1;
  bool fromRelative = false;
  bool fadeOut = true;
  const void* target = nullptr;
  Ref<Object> life;
  std::function<void()> onKill;
  std::function<float(float)> customEase;
  TweenAccessor access;
  std::function<void(float)> onValue;

  // Punch and shake: vibrato and elasticity/randomness; shake offsets and path points.
  int vibrato = 10;
  float shape = 1;
  int resolution = 10;
  std::vector<Vec3> points;
  std::vector<float> lengths;  // path: arc length at each sample

  // Sequences.
  std::vector<SequenceItem> items;
  double lastInsert = 0;
  double seqPos = -1;  // -1: before the start

  /// Has advanced, or captured its start values other than through From (which only shows the
  /// from value): its timing can no longer change, and it can no longer join a sequence.
  bool Played() const { return elapsed > 0 || complete || (started && !from); }
};

/// Slots in blocks of 64: neighbours share memory, and a slot never moves while callbacks create
/// more tweens.
class TweenSlotBlocks {
 public:
  TweenSlot& operator[](size_t i) { return _blocks[i >> kShift][i & kMask]; }
  const TweenSlot& operator[](size_t i) const { return _blocks[i >> kShift][i & kMask]; }
  size_t size() const { return _size; }
  void emplace_back() {
    if ((_size >> kShift) >= _blocks.size())
      _blocks.push_back(std::make_unique<TweenSlot[]>(size_t{1} << kShift));
    ++_size;
  }
  void clear() {
    _blocks.clear();
    _size = 0;
  }

 private:
  static constexpr size_t kShift = 6, kMask = (size_t{1} << kShift) - 1;
  std::vector<std::unique_ptr<TweenSlot[]>> _blocks;
  size_t _size = 0;
};

class TweenManager final : public EngineSystem {
 public:
  /// The current engine's manager, created and added to the engine on first use.
  static TweenManager& Get();
  /// The current engine's manager if it has one; nullptr without an engine or before any tween.
  static TweenManager* Find();

  explicit TweenManager(Engine& engine);
  ~TweenManager() override;

  void OnAfterUpdate() override;
  void OnShutdown() override;

  /// Ease of tweens created from now on (sequences are linear). Default OutQuad.
  void SetDefaultEase(Ease ease) { _defaultEase = ease; }
  Ease DefaultEase() const { return _defaultEase; }

  /// Root tweens and sequences alive (nested ones not counted).
  size_t ActiveCount() const { return _activeCount; }
  /// Slots ever made (the pool's size).
  size_t SlotCount() const { return _slots.size(); }

  int KillTarget(const void* target, bool complete);
  int KillAll(bool complete);
  bool IsTweening(const void* target) const;

  // Used by Tween and the factories.
  Tween Create(TweenProp prop);
  TweenSlot* Lookup(Tween t);
  const TweenSlot* Lookup(Tween t) const;
  TweenSlot& SlotAt(uint32_t index) { return _slots[index]; }
  bool AddToSequence(Tween sequence, Tween child, double at, bool join);
  void Pause(Tween t, bool pause);
  void Restart(Tween t);
  void Complete(Tween t);
  void Kill(Tween t, bool complete);
  /// Captures the start values now and applies the From value (Tween::From).
  void StartNow(Tween t);

 private:
  class Busy;
  bool Alive(uint32_t index, uint32_t generation) const {
    return _slots[index].inUse && _slots[index].generation == generation;
  }
  bool TargetAlive(const TweenSlot& s) const;
  bool Goto(uint32_t index, double position);
  bool AdvanceSequence(uint32_t index, int previousLoop, int loop, float t);
  bool RunSequence(uint32_t index, double to);
  bool Rewind(uint32_t index);
  bool RewindChildren(uint32_t index);
  bool Invoke(uint32_t index, const std::function<void()>& f);
  void KillSlot(uint32_t index, bool notify);
  void Flush();

  Engine* _engine;
  TweenSlotBlocks _slots;
  std::vector<uint32_t> _free;
  std::vector<uint32_t> _active;  // root tweens in start order; kNoTween marks a killed one
  std::vector<uint32_t> _released;
  size_t _activeCount = 0;
  size_t _holes = 0;
  int _depth = 0;
  bool _flushing = false;
  Ease _defaultEase = Ease::OutQuad;
};

// Value plumbing shared by the manager and the factories (tween_values.cpp).
namespace tween_detail {
/// Captures start and end values (first step, or From).
void Startup(TweenSlot& s);
/// Writes the value at eased progress `e` of loop `loop` (incremental loops add up).
void Apply(TweenSlot& s, float e, int loop);
float EaseOf(const TweenSlot& s, float t);
}  // namespace tween_detail

}  // namespace zarn
