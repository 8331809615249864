/*
 * Advances tweens and runs their callbacks. OnAfterUpdate adds frame time to each playing root
 * slot and hands the time past its delay to Goto, which works out loop and progress, writes the
 * value through tween_detail::Apply or steps a sequence, then fires callbacks. Sequences recurse:
 * RunSequence calls Goto on child slots, which are no longer listed in _active. A callback may
 * kill tweens, so the stepping methods return false once their own slot has died, and callers must
 * then leave it alone. KillSlot only marks a slot dead; Flush empties and recycles it when the
 * outermost Busy scope ends.
 */
#include "engine/tween/tween_manager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include "engine/log/log.h"

namespace zarn {
namespace {

// The engine's manager, made on first use; it goes with the engine's state.
struct EngineTweens {
  std::unique_ptr<TweenManager> manager;
};

// More loop ends than this in one step (a tiny loop, a long frame) are skipped, not replayed.
constexpr int kMaxLoopsPerStep = 64;

}  // namespace

// Defers releasing killed slots until no callback of ours is on the stack: a callback may kill its
// own tween, and its std::function must outlive the call.
class TweenManager::Busy {
 public:
  // Scopes nest: a callback that calls Kill opens a second Busy inside the pass, and only the
  // destructor that brings _depth back to 0 flushes.
  explicit Busy(TweenManager& m) : _m(m) { ++_m._depth; }
  ~Busy() {
    if (--_m._depth == 0) _m.Flush();
  }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  TweenManager& _m;
};

TweenManager& TweenManager::Get() {
  Engine& engine = Engine::Get();
  EngineTweens& slot = engine.State<EngineTweens>();
  if (!slot.manager) {
    slot.manager = std::make_unique<TweenManager>(engine);
    engine.AddSystem(slot.manager.get());
  }
  return *slot.manager;
}

// Never creates a manager, unlike Get. After OnShutdown has cleared _engine it returns nullptr
// even though the object still exists.
TweenManager* TweenManager::Find() {
  Engine* engine = Engine::Current();
  const EngineTweens* slot = engine ? engine->FindState<EngineTweens>() : nullptr;
  return slot && slot->manager && slot->manager->_engine ? slot->manager.get() : nullptr;
}

TweenManager::TweenManager(Engine& engine) : _engine(&engine) {
  _active.reserve(64);
  _free.reserve(64);
  _released.reserve(64);
}

TweenManager::~TweenManager() = default;

void TweenManager::OnShutdown() {
  // Scenes are gone: drop every tween without calling anything. Unhook first, so code run by a
  // dying callback's captures finds no manager.
  _engine = nullptr;
  _slots.clear();
  _free.clear();
  _active.clear();
  _released.clear();
  _activeCount = 0;
  _holes = 0;
}

// Takes the last freed slot, or grows the pool by one. KillSlot has already raised a recycled
// slot's generation, so handles to its former tween no longer match.
Tween TweenManager::Create(TweenProp prop) {
  uint32_t index;
  if (!_free.empty()) {
    index = _free.back();
    _free.pop_back();
  } else {
    index = static_cast<uint32_t>(_slots.size());
    _slots.emplace_back();
  }
  TweenSlot& s = _slots[index];
  // Keep the buffers' capacity: a recycled slot makes a path or sequence without allocating again.
  uint32_t generation = s.generation;
  auto points = std::move(s.points);
  auto lengths = std::move(s.lengths);
  auto items = std::move(s.items);
  s = TweenSlot{};
  s.generation = generation;
  s.points = std::move(points);
  s.lengths = std::move(lengths);
  s.items = std::move(items);
  s.inUse = true;
  s.prop = prop;
  // A sequence's ease bends its whole timeline in AdvanceSequence, so it starts linear to let the
  // children run at their own speed.
  s.ease = prop == TweenProp::Sequence ? Ease::Linear : _defaultEase;
  s.easeParam = DefaultEaseParam(s.ease);
  // The back reference into _active lets a kill or a nesting blank the entry without a search.
  s.activePos = static_cast<int32_t>(_active.size());
  _active.push_back(index);
  ++_activeCount;
  return Tween(index, generation);
}

TweenSlot* TweenManager::Lookup(Tween t) {
  if (t._generation == 0 || t._index >= _slots.size()) return nullptr;
  TweenSlot& s = _slots[t._index];
  return s.inUse && s.generation == t._generation ? &s : nullptr;
}

const TweenSlot* TweenManager::Lookup(Tween t) const {
  if (t._generation == 0 || t._index >= _slots.size()) return nullptr;
  const TweenSlot& s = _slots[t._index];
  return s.inUse && s.generation == t._generation ? &s : nullptr;
}

// A bound node counts as gone once it is flagged destroyed, even while the Ref still resolves. A
// tween with neither a node nor a life object is always alive here.
bool TweenManager::TargetAlive(const TweenSlot& s) const {
  if (s.nodeBound) {
    Node* n = s.node.Get();
    if (!n || n->IsDestroyed()) return false;
  }
  return !s.hasLife || s.life.Get() != nullptr;
}

bool TweenManager::Invoke(uint32_t index, const std::function<void()>& f) {
  if (!f) return true;
  const uint32_t generation = _slots[index].generation;
  f();
  return Alive(index, generation);
}

void TweenManager::OnAfterUpdate() {
  if (_activeCount == 0) return;
  Busy busy(*this);
  const TimeState& time = _engine->TimeData();
  const double scaled = time.deltaTime;
  const double real = time.unscaledDeltaTime;
  // Tweens created during the pass wait for the next one.
  const size_t n = _active.size();
  // Walks by index because a callback that creates a tween can reallocate _active.
  for (size_t i = 0; i < n; ++i) {
    const uint32_t index = _active[i];
    if (index == kNoTween) continue;
    TweenSlot& s = _slots[index];
    // Tested before the paused check, so a paused tween whose target is gone is released too.
    if (!TargetAlive(s)) {
      KillSlot(index, false);
      continue;
    }
    if (!s.playing || s.complete) continue;
    s.elapsed += s.realtime ? real : scaled;
    if (s.elapsed < s.delay) continue;
    // Time beyond the delay is kept: with a delay of 0.5 and elapsed at 0.52, the first step
    // already plays 0.02 seconds.
    Goto(index, s.elapsed - s.delay);
  }
}

// Moves a slot to an absolute position in seconds after its delay, so the frame pass, Complete,
// Kill and a parent sequence can share it. With duration 2 and 3 loops, position 5 gives loop 2,
// local 1 and progress 0.5; 6 or more is held at the end of loop 2.
bool TweenManager::Goto(uint32_t index, double position) {
  TweenSlot& s = _slots[index];
  const uint32_t generation = s.generation;
  if (!TargetAlive(s)) {
    if (s.parent == kNoTween) {
      KillSlot(index, false);
      return false;
    }
    return true;  // a nested tween whose target is gone: the sequence keeps its timing
  }
  // Start values are captured on the first step, after the delay, unless From did it earlier.
  // Startup may run a custom getter, hence the check that the slot survived.
  if (!s.started) {
    s.started = true;
    tween_detail::Startup(s);
    if (!Alive(index, generation)) return false;
  }
  const double d = s.duration;
  const int loops = s.loops < 0 ? -1 : std::max(s.loops, 1);
  int loop = 0;
  double local = 0;
  bool done = false;
  if (d <= 0) {
    position = 0;
    done = true;  // nothing to play: straight to the end values
  } else if (loops > 0 && position >= d * loops) {
    // The exact end belongs to the last loop at full progress; dividing would place it at the
    // start of a loop that does not exist.
    position = d * loops;
    loop = loops - 1;
    local = d;
    done = true;
  } else {
    position = std::max(position, 0.0);
    double whole = std::floor(position / d);
    // Converting a double too large for int is undefined, so the loop number is capped.
    loop = whole >= INT_MAX ? INT_MAX - 1 : static_cast<int>(whole);
    local = position - whole * d;
  }
  const int previousLoop = s.loop;
  const bool wasComplete = s.complete;
  s.position = position;
  s.loop = loop;
  s.complete = done;

  const float t = d > 0 ? static_cast<float>(local / d) : 1.0f;
  if (s.prop == TweenProp::Sequence) {
    if (!AdvanceSequence(index, previousLoop, loop, t)) return false;
  } else {
    // Odd loops run backwards, so a yoyo of two loops ends at progress 0, on its start value.
    const bool backward = s.loopType == LoopType::Yoyo && (loop & 1);
    tween_detail::Apply(s, tween_detail::EaseOf(s, backward ? 1 - t : t),
                        s.loopType == LoopType::Incremental ? loop : 0);
    if (!Alive(index, generation)) return false;
  }
  if (!Invoke(index, s.onUpdate)) return false;
  if (s.onStepComplete) {
    // Counts loops left behind plus the final one. Going from loop 0 to the end of a three-loop
    // tween gives 2 + 1 = 3 calls; moving backwards gives none.
    int ends = std::min(std::max(0, loop - previousLoop), kMaxLoopsPerStep) + (done && !wasComplete ? 1 : 0);
    for (int k = 0; k < ends; ++k)
      if (!Invoke(index, s.onStepComplete)) return false;
  }
  // wasComplete keeps OnComplete from firing again when the end is applied twice. A nested tween
  // is not killed here, since its sequence may rewind it or play it backwards.
  if (done && !wasComplete) {
    if (!Invoke(index, s.onComplete)) return false;
    if (s.parent == kNoTween && s.autoKill) {
      KillSlot(index, true);
      return false;
    }
  }
  return true;
}

// Plays out every loop crossed since the last step, up to the cap, so nested callbacks still run.
// A 2-second Restart sequence going from 1.5 to 2.5 runs to 2, rewinds its children, then runs to
// 0.5.
bool TweenManager::AdvanceSequence(uint32_t index, int previousLoop, int loop, float t) {
  TweenSlot& s = _slots[index];
  const uint32_t generation = s.generation;
  const double d = s.duration;
  auto backwardLoop = [&s](int l) { return s.loopType == LoopType::Yoyo && (l & 1); };
  if (loop < previousLoop) {
    // Played back into an earlier loop (a looping sequence inside a yoyo): start over.
    if (!RewindChildren(index)) return false;
    // -1 rather than 0, so that a callback placed at 0 counts as crossed by the next forward run.
    s.seqPos = -1;
    previousLoop = 0;
  }
  for (int l = std::max(previousLoop, loop - kMaxLoopsPerStep); l < loop; ++l) {
    // Finish loop l, then set up loop l + 1: a restart rewinds, a yoyo turns where it is.
    if (!RunSequence(index, backwardLoop(l) ? 0 : d)) return false;
    if (s.loopType != LoopType::Yoyo) {
      if (!RewindChildren(index)) return false;
      s.seqPos = -1;
    }
  }
  const bool backward = backwardLoop(loop);
  // An overshooting ease can put this before 0 or past the duration; RunSequence clamps the time
  // for each child.
  const double to = d * tween_detail::EaseOf(s, backward ? 1 - t : t);
  return Alive(index, generation) && RunSequence(index, to);
}

bool TweenManager::RunSequence(uint32_t index, double to) {
  TweenSlot& s = _slots[index];
  const uint32_t generation = s.generation;
  const double from = s.seqPos;
  if (to == from) return true;
  const bool forward = to > from;
  // Items are sorted by start time: forward runs apply them in order, backward runs in reverse, so
  // the latest writer of a property wins either way. Only items whose span was crossed are touched.
  const size_t n = s.items.size();
  for (size_t k = 0; k < n; ++k) {
    const SequenceItem& item = s.items[forward ? k : n - 1 - k];
    if (item.child == kNoTween) {
      // The interval leaves out where the run began and includes where it ends, so a stop exactly
      // on a callback fires it once: 0 to 1 fires one placed at 1, while 1 to 2, or turning back
      // from 1 to 0, does not.
      bool crossed =
          forward ? (from < item.start && item.start <= to) : (to <= item.start && item.start < from);
      if (crossed && item.callback) {
        item.callback();
        if (!Alive(index, generation)) return false;
      }
      continue;
    }
    TweenSlot& c = _slots[item.child];
    // Sequence time becomes child time: for an item starting at 1 with length 2, 2.5 maps to 1.5
    // and 4 maps to 2.
    const double local = std::clamp(to - item.start, 0.0, item.length);
    if (forward) {
      if (to < item.start) continue;
      // Leaves a finished child alone, so it does not overwrite its property on every later step.
      // A zero-length child that has started but not completed still gets through.
      if (c.started && c.position == local && (c.complete || local < item.length)) continue;
      Goto(item.child, local);
    } else {
      if (!c.started) continue;
      // Goto sends a zero-length child straight to its end values, so only Rewind can take it
      // back.
      if (item.length <= 0) {
        if (to <= item.start && c.complete) Rewind(item.child);
      } else if (c.position != local || c.complete != (local >= item.length)) {
        Goto(item.child, local);
      }
    }
    // Goto's result is about the child; what matters here is whether the sequence itself survived.
    if (!Alive(index, generation)) return false;
  }
  s.seqPos = to;
  return true;
}

// Shows the start value again without firing the tween's own callbacks. started stays true, so a
// replay uses the captured values instead of reading new ones.
bool TweenManager::Rewind(uint32_t index) {
  TweenSlot& s = _slots[index];
  const uint32_t generation = s.generation;
  if (s.started && TargetAlive(s)) {
    if (s.prop == TweenProp::Sequence) {
      if (!RewindChildren(index)) return false;
      s.seqPos = -1;
    } else {
      tween_detail::Apply(s, tween_detail::EaseOf(s, 0), 0);
      if (!Alive(index, generation)) return false;
    }
  }
  s.position = 0;
  s.loop = 0;
  s.complete = false;
  return true;
}

// Runs from last to first so the earliest start value is written last: if one child moves 0 to 5
// and the next 5 to 8, the writes are 5, then 0.
bool TweenManager::RewindChildren(uint32_t index) {
  TweenSlot& s = _slots[index];
  const uint32_t generation = s.generation;
  for (size_t k = s.items.size(); k-- > 0;) {
    uint32_t child = s.items[k].child;
    if (child == kNoTween || !_slots[child].started) continue;
    Rewind(child);
    if (!Alive(index, generation)) return false;
  }
  return true;
}

// Handles die before OnKill runs, and a second kill of the same slot does nothing. Callbacks stay
// in place until Flush, so callers hold a Busy. Generation 0 is skipped on wraparound because it
// marks the empty handle.
void TweenManager::KillSlot(uint32_t index, bool notify) {
  TweenSlot& s = _slots[index];
  if (!s.inUse) return;
  s.inUse = false;
  if (++s.generation == 0) s.generation = 1;
  if (s.activePos >= 0) {
    _active[s.activePos] = kNoTween;
    s.activePos = -1;
    ++_holes;
    --_activeCount;
  }
  _released.push_back(index);
  for (const SequenceItem& item : s.items)
    if (item.child != kNoTween) KillSlot(item.child, false);
  if (notify && s.onKill) s.onKill();
}

void TweenManager::Flush() {
  if (_flushing) return;
  _flushing = true;
  // Destroying a callback may run code that kills more tweens: the list can grow while we walk it.
  for (size_t i = 0; i < _released.size(); ++i) {
    TweenSlot& s = _slots[_released[i]];
    s.access = std::monostate{};
    s.onValue = nullptr;
    s.customEase = nullptr;
    s.onUpdate = nullptr;
    s.onComplete = nullptr;
    s.onKill = nullptr;
    s.onStepComplete = nullptr;
    s.items.clear();
    s.points.clear();
    s.lengths.clear();
    s.node.Reset();
    s.life.Reset();
    s.target = nullptr;
    // Freed last: code run by the destructors above may create a tween, which must not receive a
    // half-emptied slot.
    _free.push_back(_released[i]);
  }
  _released.clear();
  // Closes the gaps in start order: entries 4, blank, 7 become 4, 7, and slot 7's activePos
  // changes from 2 to 1.
  if (_holes > 0) {
    size_t out = 0;
    for (uint32_t index : _active) {
      if (index == kNoTween) continue;
      _slots[index].activePos = static_cast<int32_t>(out);
      _active[out++] = index;
    }
    _active.resize(out);
    _holes = 0;
  }
  _flushing = false;
}

// Control.

namespace {
bool Refuse(const TweenSlot* s, const char* what) {
  if (!s) return true;
  if (s->parent != kNoTween) {
    Log::Warning("Tween", std::string(what) + " refused: the tween is inside a sequence");
    return true;
  }
  return false;
}
}  // namespace

void TweenManager::Pause(Tween t, bool pause) {
  TweenSlot* s = Lookup(t);
  if (Refuse(s, pause ? "Pause" : "Play")) return;
  s->playing = !pause;
}

void TweenManager::Restart(Tween t) {
  TweenSlot* s = Lookup(t);
  if (Refuse(s, "Restart")) return;
  Busy busy(*this);
  if (!Rewind(t._index) || !Alive(t._index, t._generation)) return;
  s->elapsed = 0;
  s->playing = true;
}

void TweenManager::Complete(Tween t) {
  TweenSlot* s = Lookup(t);
  if (Refuse(s, "Complete") || s->loops < 0 || s->complete) return;
  Busy busy(*this);
  Goto(t._index, static_cast<double>(s->duration) * std::max(s->loops, 1));
}

void TweenManager::Kill(Tween t, bool complete) {
  TweenSlot* s = Lookup(t);
  if (Refuse(s, "Kill")) return;
  Busy busy(*this);
  if (complete && s->loops >= 0 && !s->complete) {
    s->elapsed = s->delay + static_cast<double>(s->duration) * std::max(s->loops, 1);
    // False means the tween has already ended, by auto-kill or in a callback, so OnKill must not
    // fire a second time.
    if (!Goto(t._index, static_cast<double>(s->duration) * std::max(s->loops, 1))) return;
  }
  if (Alive(t._index, t._generation)) KillSlot(t._index, true);
}

// Shows the From value at once while elapsed stays 0, so a tween with from set can still join a
// sequence. Marking it started stops Goto from capturing again.
void TweenManager::StartNow(Tween t) {
  TweenSlot* s = Lookup(t);
  if (!s) return;
  if (s->started) {
    Log::Warning("Tween", "From refused: the tween has already started");
    return;
  }
  Busy busy(*this);
  if (!TargetAlive(*s)) return;
  s->started = true;
  tween_detail::Startup(*s);
  if (!Alive(t._index, t._generation)) return;
  tween_detail::Apply(*s, tween_detail::EaseOf(*s, 0), 0);
}

int TweenManager::KillTarget(const void* target, bool complete) {
  if (!target) return 0;
  Busy busy(*this);
  int count = 0;
  const size_t n = _active.size();
  for (size_t i = 0; i < n; ++i) {
    const uint32_t index = _active[i];
    if (index == kNoTween || _slots[index].target != target) continue;
    ++count;
    Kill(Tween(index, _slots[index].generation), complete);
  }
  return count;
}

int TweenManager::KillAll(bool complete) {
  Busy busy(*this);
  int count = 0;
  // Tweens that callbacks create during the walk lie beyond n and stay alive.
  const size_t n = _active.size();
  for (size_t i = 0; i < n; ++i) {
    const uint32_t index = _active[i];
    if (index == kNoTween) continue;
    ++count;
    Kill(Tween(index, _slots[index].generation), complete);
  }
  return count;
}

bool TweenManager::IsTweening(const void* target) const {
  if (!target) return false;
  for (uint32_t index : _active) {
    if (index == kNoTween) continue;
    const TweenSlot& s = _slots[index];
    if (s.target == target && !s.complete) return true;
  }
  return false;
}

// All checks come before the child is changed, so a refused tween goes on as a root tween.
bool TweenManager::AddToSequence(Tween sequence, Tween child, double at, bool join) {
  TweenSlot* s = Lookup(sequence);
  if (!s) return false;
  if (s->prop != TweenProp::Sequence) {
    Log::Error("Tween", "Only a sequence takes nested tweens");
    return false;
  }
  if (s->started || s->parent != kNoTween) {
    Log::Error("Tween", "A sequence cannot change once it has started or is nested");
    return false;
  }
  TweenSlot* c = Lookup(child);
  if (!c || child == sequence || c->parent != kNoTween || c->Played()) {
    Log::Error("Tween", "Only a fresh tween (alive, not started, in no sequence) can join a sequence");
    return false;
  }
  if (c->loops < 0) {
    Log::Warning("Tween", "An endless tween inside a sequence plays once");
    c->loops = 1;
  }
  // Join reuses the last start before that child's delay. With lastInsert 2, a delay of 0.5 and
  // two loops of 1 second, the item starts at 2.5, has length 2 and ends at 4.5.
  const double start = join ? s->lastInsert : at;
  s->lastInsert = start;
  SequenceItem item;
  item.start = start + c->delay;
  item.length = static_cast<double>(c->duration) * std::max(c->loops, 1);
  item.child = child._index;
  const double end = item.start + item.length;
  c->delay = 0;
  c->parent = sequence._index;
  // Out of the root list, or OnAfterUpdate would advance the child as well as the sequence.
  if (c->activePos >= 0) {
    _active[c->activePos] = kNoTween;
    c->activePos = -1;
    ++_holes;
    --_activeCount;
  }
  // upper_bound places the item after others with the same start, so of two writers the one added
  // later wins.
  auto pos = std::upper_bound(s->items.begin(), s->items.end(), item.start,
                              [](double t, const SequenceItem& it) { return t < it.start; });
  s->items.insert(pos, std::move(item));
  s->duration = static_cast<float>(std::max<double>(s->duration, end));
  return true;
}

}  // namespace zarn
