/*
 * Queues raw finger, key and text events and turns them into per-frame state. The push methods
 * only append to _pending or _pendingText; Apply, called by OnFrameBegin, first clears last
 * frame's phases and edges, then plays the queue in order, and last derives the pointer from
 * finger 0. An event that would hide a transition made in the same frame goes to _deferred, the
 * head of the next queue. The static Input getters read the result through the current engine's
 * system.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <cstring>

#include "engine/core/time.h"

namespace zarn {
namespace {
// The engine's input system; systems unset themselves when they go, before their engine does.
struct CurrentInput {
  InputSystem* system = nullptr;
};
InputSystem* CurrentOf(Engine* engine) {
  const CurrentInput* c = engine ? engine->FindState<CurrentInput>() : nullptr;
  return c ? c->system : nullptr;
}
bool IsEnd(TouchPhase p) { return p == TouchPhase::Ended || p == TouchPhase::Canceled; }
}  // namespace

InputSystem::InputSystem(Engine& engine) : _engine(engine) {
  _pending.reserve(64);
  _deferred.reserve(64);
  _touches.reserve(10);
  CurrentInput& current = engine.State<CurrentInput>();
  _previous = current.system;
  current.system = this;
  // Input goes first in the frame so every later system reads this frame's state.
  engine.AddSystem(this, -100);
}

InputSystem::~InputSystem() {
  _engine.RemoveSystem(this);
  CurrentInput& current = _engine.State<CurrentInput>();
  if (current.system == this) current.system = _previous;
}

InputSystem* InputSystem::Current() { return CurrentOf(Engine::Current()); }

void InputSystem::FingerDown(int id, Vec2 p) { _pending.push_back({EventType::Down, id, p, true}); }
void InputSystem::FingerMove(int id, Vec2 p) { _pending.push_back({EventType::Move, id, p, false}); }
void InputSystem::FingerUp(int id, Vec2 p) { _pending.push_back({EventType::Up, id, p, false}); }
void InputSystem::FingerCancel(int id) { _pending.push_back({EventType::Cancel, id, {}, false}); }
void InputSystem::Key(KeyCode key, bool down) {
  // Apply indexes _held, _down and _up with this code, so rejecting Count and above here is what
  // keeps it in bounds.
  if (key == KeyCode::None || key >= KeyCode::Count) return;
  _pending.push_back({EventType::Key, static_cast<int>(key), {}, down});
}
void InputSystem::Text(std::string_view utf8) {
  // One byte stays free for the terminator, so a frame takes at most 63 bytes: with 60 pending, a
  // 10-byte text adds 3 and the rest is dropped.
  size_t n = std::min(utf8.size(), sizeof(_pendingText) - 1 - _pendingTextLength);
  std::memcpy(_pendingText + _pendingTextLength, utf8.data(), n);
  _pendingTextLength += n;
}
void InputSystem::CancelAll() {
  for (auto& t : _touches) FingerCancel(t.touch.fingerId);
}

void InputSystem::Rescale(float sx, float sy) {
  const auto scaled = [sx, sy](Vec2 p) { return Vec2(p.x * sx, p.y * sy); };
  // With sx = 0.5 a finger held at x = 200 moves to 100. Its next event, in new pixels, is
  // compared with 100, so a still finger yields a delta of 0.
  for (auto& t : _touches) {
    t.touch.position = scaled(t.touch.position);
    t.previous = scaled(t.previous);
  }
  for (Event& e : _pending) e.position = scaled(e.position);
  _mouse = scaled(_mouse);
}

void InputSystem::OnFrameBegin() { Apply(Time::UnscaledDeltaTime()); }
void InputSystem::OnApplicationFocus(bool hasFocus) {
  if (!hasFocus) CancelAll();
}

InputSystem::TouchState* InputSystem::FindTouch(int id) {
  for (auto& t : _touches)
    if (t.touch.fingerId == id) return &t;
  return nullptr;
}

void InputSystem::Apply(float dt) {
  // Ended touches stay until here so that they can be read for a whole frame. They must go before
  // the queue is played: a waiting Down with the same id then finds no touch and begins a new one.
  std::erase_if(_touches, [](const TouchState& t) { return IsEnd(t.touch.phase); });
  for (auto& t : _touches) {
    t.previous = t.touch.position;
    t.touch.phase = TouchPhase::Stationary;
    t.touch.deltaTime = dt;
    t.changedThisFrame = false;
  }
  std::fill(std::begin(_down), std::end(_down), false);
  std::fill(std::begin(_up), std::end(_up), false);
  std::memcpy(_text, _pendingText, _pendingTextLength);
  _textLength = _pendingTextLength;
  _text[_textLength] = 0;
  _pendingTextLength = 0;

  for (const Event& e : _pending) {
    if (e.type == EventType::Key) {
      size_t k = static_cast<size_t>(e.id);
      bool wait = e.down ? (_down[k] || _up[k]) : _down[k];
      if (wait) {
        // For a key pressed and released between two frames, the press sets _down now and the
        // release waits; the next Apply clears _down and sets _up.
        _deferred.push_back(e);
      } else if (e.down && !_held[k]) {
        _held[k] = _down[k] = true;
      } else if (!e.down && _held[k]) {
        _held[k] = false;
        _up[k] = true;
      }
      continue;
    }
    TouchState* t = FindTouch(e.id);
    if (t && t->changedThisFrame) {
      _deferred.push_back(e);
      continue;
    }
    switch (e.type) {
      case EventType::Down:
        // A Down for a finger already held counts as a move, so no second touch gets its id.
        if (t) {
          t->touch.position = e.position;
          if (!(t->touch.position == t->previous)) t->touch.phase = TouchPhase::Moved;
        } else {
          TouchState s;
          s.touch = {e.id, TouchPhase::Began, e.position, {}, dt};
          s.previous = e.position;
          s.changedThisFrame = true;
          _touches.push_back(s);
        }
        break;
      case EventType::Move:
        if (t) {
          t->touch.position = e.position;
          if (!(t->touch.position == t->previous)) t->touch.phase = TouchPhase::Moved;
        }
        break;
      case EventType::Up:
      case EventType::Cancel:
        if (t) {
          if (e.type == EventType::Up) t->touch.position = e.position;
          t->touch.phase = e.type == EventType::Up ? TouchPhase::Ended : TouchPhase::Canceled;
          t->changedThisFrame = true;
        }
        break;
      case EventType::Key:
        break;
    }
  }
  // Deferred events become the new queue, and whatever is pushed before the next Apply lands
  // behind them.
  _pending.swap(_deferred);
  _deferred.clear();

  // Taken after the whole queue, so several moves add up: from x = 10 through 14 to 19 gives 9.
  for (auto& t : _touches) t.touch.deltaPosition = t.touch.position - t.previous;
  const TouchState* pointer = FindTouch(0);
  // Read before _mouseHeld is overwritten. An ended or cancelled finger 0 is still in _touches but
  // not held, so _mouseUp is true in that same frame.
  bool wasHeld = _mouseHeld;
  _mouseHeld = pointer && !IsEnd(pointer->touch.phase);
  _mouseDown = pointer && pointer->touch.phase == TouchPhase::Began;
  _mouseUp = wasHeld && !_mouseHeld;
  if (pointer) _mouse = pointer->touch.position;
}

int Input::TouchCount() {
  const InputSystem* c = InputSystem::Current();
  return c ? static_cast<int>(c->_touches.size()) : 0;
}
Touch Input::GetTouch(int i) {
  const InputSystem* c = InputSystem::Current();
  // The default Touch reads as finger 0 in phase Began, so check the index against TouchCount()
  // first.
  if (!c || i < 0 || i >= static_cast<int>(c->_touches.size())) return {};
  return c->_touches[i].touch;
}
bool Input::GetKey(KeyCode k) {
  const InputSystem* c = InputSystem::Current();
  return c && k < KeyCode::Count && c->_held[static_cast<size_t>(k)];
}
bool Input::GetKeyDown(KeyCode k) {
  const InputSystem* c = InputSystem::Current();
  return c && k < KeyCode::Count && c->_down[static_cast<size_t>(k)];
}
bool Input::GetKeyUp(KeyCode k) {
  const InputSystem* c = InputSystem::Current();
  return c && k < KeyCode::Count && c->_up[static_cast<size_t>(k)];
}
Vec2 Input::MousePosition() {
  const InputSystem* c = InputSystem::Current();
  return c ? c->_mouse : Vec2{};
}
bool Input::GetMouseButton(int b) {
  const InputSystem* c = InputSystem::Current();
  return b == 0 && c && c->_mouseHeld;
}
bool Input::GetMouseButtonDown(int b) {
  const InputSystem* c = InputSystem::Current();
  return b == 0 && c && c->_mouseDown;
}
bool Input::GetMouseButtonUp(int b) {
  const InputSystem* c = InputSystem::Current();
  return b == 0 && c && c->_mouseUp;
}
// The view points into _text, which the next Apply overwrites; copy it to keep it longer.
std::string_view Input::InputString() {
  const InputSystem* c = InputSystem::Current();
  return c ? std::string_view(c->_text, c->_textLength) : std::string_view{};
}

}  // namespace zarn
