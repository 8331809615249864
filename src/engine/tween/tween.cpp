/*
 * Implements the Tween handle, which holds no tween data itself: its methods look up the slot in
 * the TweenManager on each call and do nothing, or return zero or false, when there is none.
 * Setters write into the slot and return the handle for chaining, while playback control and the
 * nesting of tweens go to the manager. Delay, loops and the layout of a sequence are open to
 * change only before the tween starts or is nested; eases and callbacks have no such limit here.
 */
#include "engine/tween/tween.h"

#include <cmath>

#include "engine/log/log.h"
#include "engine/tween/animation_curve.h"
#include "engine/tween/tween_manager.h"

namespace zarn {
namespace {

// Generation 0 marks a handle without a tween and skips the manager. Callers treat null as nothing
// to edit and stay silent.
TweenSlot* Edit(const Tween& t) {
  TweenManager* m = t.Generation() ? TweenManager::Find() : nullptr;
  return m ? m->Lookup(t) : nullptr;
}

// Timing of a nested tween is baked into its sequence.
bool TimingLocked(const TweenSlot& s, const char* what) {
  // Only a top-level tween that has not played is open. In other cases the warning names the
  // setter, and true tells it to skip its write.
  if (s.parent == kNoTween && !s.Played()) return false;
  Log::Warning("Tween", std::string(what) + " ignored: the tween has started or is inside a sequence");
  return true;
}

float NonNegative(float seconds, const char* what) {
  // NaN and infinity are refused as well as negatives, since one such value would spread through
  // the sums of start times and durations.
  if (std::isfinite(seconds) && seconds >= 0) return seconds;
  Log::Error("Tween", std::string(what) + " must be a finite number of seconds >= 0; using 0");
  return 0;
}

}  // namespace

Tween Tween::SetEase(Ease ease) const { return SetEase(ease, DefaultEaseParam(ease), 0); }

Tween Tween::SetEase(Ease ease, float overshootOrAmplitude, float period) const {
  if (TweenSlot* s = Edit(*this)) {
    // Custom equals kStandardEaseCount and so passes; only values beyond the enum, which a cast
    // from an integer can produce, are replaced.
    if (static_cast<int>(ease) > kStandardEaseCount) {
      Log::Error("Tween", "Unknown ease " + std::to_string(static_cast<int>(ease)) + "; using Linear");
      ease = Ease::Linear;
    }
    s->ease = ease;
    s->easeParam = overshootOrAmplitude;
    s->easePeriod = period;
  }
  return *this;
}

Tween Tween::SetEase(const AnimationCurve& curve) const {
  if (TweenSlot* s = Edit(*this)) {
    if (curve.Keys().empty()) Log::Warning("Tween", "Ease curve has no keys; it gives 0 throughout");
    s->ease = Ease::Custom;
    // The function owns a copy of the curve, so the caller's may change or go away. Progress is
    // stretched over the curve's length: if the last key is at 2, t = 0.5 samples time 1.
    s->customEase = [c = curve](float t) { return c.Evaluate(t * c.Length()); };
  }
  return *this;
}

Tween Tween::SetEase(std::function<float(float)> ease) const {
  if (TweenSlot* s = Edit(*this)) {
    // An empty function selects the manager's default ease, as Custom would have nothing to call.
    // The test has to come before the move below.
    s->ease = ease ? Ease::Custom : TweenManager::Get().DefaultEase();
    s->customEase = std::move(ease);
  }
  return *this;
}

Tween Tween::SetDelay(float seconds) const {
  TweenSlot* s = Edit(*this);
  if (s && !TimingLocked(*s, "SetDelay")) s->delay = NonNegative(seconds, "Tween delay");
  return *this;
}

Tween Tween::SetLoops(int loops, LoopType type) const {
  TweenSlot* s = Edit(*this);
  if (!s || TimingLocked(*s, "SetLoops")) return *this;
  if (s->prop == TweenProp::Sequence && type == LoopType::Incremental) {
    Log::Warning("Tween", "Incremental loops of a sequence play as Restart");
    type = LoopType::Restart;
  }
  // Any negative count is stored as -1, the one mark for endless loops, and 0 counts as a single
  // play: -5 becomes -1 and 0 becomes 1.
  s->loops = loops < 0 ? -1 : std::max(loops, 1);
  s->loopType = type;
  return *this;
}

Tween Tween::SetUpdate(bool realtime) const {
  if (TweenSlot* s = Edit(*this)) s->realtime = realtime;
  return *this;
}

Tween Tween::SetRelative(bool relative) const {
  TweenSlot* s = Edit(*this);
  if (!s) return *this;
  if (s->started) {
    Log::Warning("Tween", "SetRelative ignored: the tween has started (call it before From)");
    return *this;
  }
  s->relative = relative;
  return *this;
}

Tween Tween::From(bool relative) const {
  TweenSlot* s = Edit(*this);
  if (!s) return *this;
  TweenManager& m = TweenManager::Get();
  if (s->prop == TweenProp::Sequence) {
    Log::Warning("Tween", "From is not offered for sequences");
    return *this;
  }
  // Both flags must be in the slot before StartNow, which is given only the handle.
  s->from = true;
  s->fromRelative = relative;
  m.StartNow(*this);
  return *this;
}

Tween Tween::SetAutoKill(bool autoKill) const {
  if (TweenSlot* s = Edit(*this)) s->autoKill = autoKill;
  return *this;
}

Tween Tween::SetTargetImpl(const void* target, const Object* life) const {
  if (TweenSlot* s = Edit(*this)) {
    s->target = target;
    s->life = const_cast<Object*>(life);  // only read for liveness
    // Tells a tween that was never given an object from one whose object has since gone.
    s->hasLife = life != nullptr;
  }
  return *this;
}

// Each event holds one function: setting it again replaces the earlier one, and an empty function
// clears it. The three setters below work the same way.
Tween Tween::OnUpdate(std::function<void()> f) const {
  if (TweenSlot* s = Edit(*this)) s->onUpdate = std::move(f);
  return *this;
}

Tween Tween::OnComplete(std::function<void()> f) const {
  if (TweenSlot* s = Edit(*this)) s->onComplete = std::move(f);
  return *this;
}

Tween Tween::OnKill(std::function<void()> f) const {
  if (TweenSlot* s = Edit(*this)) s->onKill = std::move(f);
  return *this;
}

Tween Tween::OnStepComplete(std::function<void()> f) const {
  if (TweenSlot* s = Edit(*this)) s->onStepComplete = std::move(f);
  return *this;
}

// Sequences.

Tween Tween::Append(Tween t) const {
  // The current duration is the start time, so the new tween begins where everything added so far
  // ends.
  if (const TweenSlot* s = Edit(*this)) TweenManager::Get().AddToSequence(*this, t, s->duration, false);
  return *this;
}

Tween Tween::Join(Tween t) const {
  // No start time is worked out here: the true flag marks a join, and 0 fills the place of the
  // time.
  if (Edit(*this)) TweenManager::Get().AddToSequence(*this, t, 0, true);
  return *this;
}

Tween Tween::Insert(float atSeconds, Tween t) const {
  if (Edit(*this))
    TweenManager::Get().AddToSequence(*this, t, NonNegative(atSeconds, "Sequence insert time"), false);
  return *this;
}

namespace {
// Guards the builders that change a sequence's items or duration directly. A handle without a slot
// gives null silently; a plain tween, or a sequence that has started or is nested, gives null with
// an error.
TweenSlot* EditableSequence(Tween t, const char* what) {
  TweenSlot* s = Edit(t);
  if (!s) return nullptr;
  if (s->prop != TweenProp::Sequence || s->started || s->parent != kNoTween) {
    Log::Error("Tween", std::string(what) + " needs a sequence that has not started and is not nested");
    return nullptr;
  }
  return s;
}

void AddCallback(TweenSlot& s, double at, std::function<void()> f) {
  SequenceItem item;
  item.start = at;
  item.callback = std::move(f);
  // Items stay sorted by start. Searching for the first later item puts the new one after those
  // with the same start, so callbacks at one moment keep the order in which they were added.
  auto pos = std::upper_bound(s.items.begin(), s.items.end(), at,
                              [](double t, const SequenceItem& it) { return t < it.start; });
  s.items.insert(pos, std::move(item));
  // A callback past the end lengthens the sequence: one at 3 makes a duration of 2 into 3, while
  // one at 1 leaves it alone.
  s.duration = std::max(s.duration, static_cast<float>(at));
}
}  // namespace

Tween Tween::AppendCallback(std::function<void()> f) const {
  // A callback takes no time, so several appended in a row share the same start.
  if (TweenSlot* s = EditableSequence(*this, "AppendCallback")) AddCallback(*s, s->duration, std::move(f));
  return *this;
}

Tween Tween::InsertCallback(float atSeconds, std::function<void()> f) const {
  if (TweenSlot* s = EditableSequence(*this, "InsertCallback"))
    AddCallback(*s, NonNegative(atSeconds, "Sequence callback time"), std::move(f));
  return *this;
}

Tween Tween::AppendInterval(float seconds) const {
  // No item is stored for the gap. The longer duration is enough, because Append and
  // AppendCallback start from it: after 1 second of content, an interval of 0.5 makes the next one
  // begin at 1.5.
  if (TweenSlot* s = EditableSequence(*this, "AppendInterval"))
    s->duration += NonNegative(seconds, "Interval");
  return *this;
}

Tween Tween::PrependInterval(float seconds) const {
  TweenSlot* s = EditableSequence(*this, "PrependInterval");
  if (!s) return *this;
  seconds = NonNegative(seconds, "Interval");
  // Every item moves by the same amount, so the order holds without a new sort: starts 0 and 1
  // become 0.5 and 1.5 for an interval of 0.5. lastInsert is a time in the same sequence and has
  // to move along, or it would be one interval too early.
  for (SequenceItem& item : s->items) item.start += seconds;
  s->lastInsert += seconds;
  s->duration += seconds;
  return *this;
}

// Control.

// Handles stay harmless after their engine is gone (a holder's destructor may still kill).
namespace {
TweenManager* ManagerOf(const Tween& t) { return t.Generation() ? TweenManager::Find() : nullptr; }
// The read-only counterpart of Edit, used by the queries below; null means that the tween no
// longer exists.
const TweenSlot* SlotOf(const Tween& t) {
  TweenManager* m = ManagerOf(t);
  return m ? m->Lookup(t) : nullptr;
}
}  // namespace

void Tween::Pause() const {
  if (TweenManager* m = ManagerOf(*this)) m->Pause(*this, true);
}
void Tween::Play() const {
  if (TweenManager* m = ManagerOf(*this)) m->Pause(*this, false);
}
void Tween::Restart() const {
  if (TweenManager* m = ManagerOf(*this)) m->Restart(*this);
}
void Tween::Complete() const {
  if (TweenManager* m = ManagerOf(*this)) m->Complete(*this);
}
void Tween::Kill(bool complete) const {
  if (TweenManager* m = ManagerOf(*this)) m->Kill(*this, complete);
}

bool Tween::IsActive() const { return SlotOf(*this) != nullptr; }

bool Tween::IsPlaying() const {
  const TweenSlot* s = SlotOf(*this);
  // A completed tween can still have its slot, so the playing flag alone does not settle it.
  return s && s->playing && !s->complete;
}

// Also false once the slot is gone, so a tween that completed and was then removed does not read
// as complete.
bool Tween::IsComplete() const {
  const TweenSlot* s = SlotOf(*this);
  return s && s->complete;
}

// Gives -1 for endless loops. The delay is counted once, and only when loops are included: delay
// 1, duration 2 and 3 loops give 7, or 2 without loops.
float Tween::Duration(bool includeLoops) const {
  const TweenSlot* s = SlotOf(*this);
  if (!s) return 0;
  if (!includeLoops) return s->duration;
  if (s->loops < 0) return -1;
  return s->delay + s->duration * static_cast<float>(s->loops);
}

float Tween::Elapsed() const {
  const TweenSlot* s = SlotOf(*this);
  if (!s) return 0;
  // A nested tween reports its position and a top-level one its elapsed time, so the figure read
  // changes once the tween joins a sequence.
  return static_cast<float>(s->parent != kNoTween ? s->position : s->elapsed);
}

}  // namespace zarn
