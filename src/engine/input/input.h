// Input: touches and keys as the game reads them during a frame. Platforms (and tests, bots and
// replays) push raw events into the InputSystem at any time; the system applies them at the start of
// the next frame, so every reader in a frame sees the same state. A touch's first frame is its Began
// phase and its last is Ended or Cancelled; events that arrive for a touch in the frame it began or
// ended wait for the next frame, so no phase is ever skipped. Positions are pixels, origin bottom-left.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"

namespace zarn {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  TouchPhase phase = TouchPhase::Began;
  Vec2 position;
  Vec2 deltaPosition;   ///< movement since the last frame, pixels
  float deltaTime = 0;  ///< seconds since the touch last changed
};

enum class KeyCode : uint16_t {
  None = 0,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Alpha0,
  Alpha1,
  Alpha2,
  Alpha3,
  Alpha4,
  Alpha5,
  Alpha6,
  Alpha7,
  Alpha8,
  Alpha9,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Escape,
  Return,
  Space,
  Backspace,
  Tab,
  Delete,
  BackQuote,
  LeftArrow,
  RightArrow,
  UpArrow,
  DownArrow,
  LeftShift,
  RightShift,
  LeftControl,
  RightControl,
  LeftAlt,
  RightAlt,
  Count
};

/// What the game reads: the current engine's input system; nothing is held without one.
class Input {
 public:
  static int TouchCount();
  static Touch GetTouch(int index);     ///< index in [0, TouchCount()), in order of arrival
  static bool GetKey(KeyCode key);      ///< held
  static bool GetKeyDown(KeyCode key);  ///< went down this frame
  static bool GetKeyUp(KeyCode key);    ///< went up this frame
  /// The pointer (finger 0) and its button, for code written against a mouse.
  static Vec2 MousePosition();
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  /// Text typed this frame (UTF-8).
  static std::string_view InputString();
};

/// The engine side: owns the state, takes events, applies them at the start of each frame.
class InputSystem : public EngineSystem {
 public:
  explicit InputSystem(Engine& engine);
  ~InputSystem() override;
  InputSystem(const InputSystem&) = delete;
  InputSystem& operator=(const InputSystem&) = delete;
  /// The current engine's input system (the last made for it that is still alive), or null.
  static InputSystem* Current();

  // Events; finger 0 is the mouse on desktop.
  void FingerDown(int fingerId, Vec2 position);
  void FingerMove(int fingerId, Vec2 position);
  void FingerUp(int fingerId, Vec2 position);
  void FingerCancel(int fingerId);
  void Key(KeyCode key, bool down);
  void Text(std::string_view utf8);
  /// Ends every touch (focus lost): they read Cancelled next frame.
  void CancelAll();
  /// The screen's pixels changed size under held fingers (a new drawing resolution): held and
  /// pending positions follow, so a drag goes on without a jump.
  void Rescale(float sx, float sy);

  void OnFrameBegin() override;
  void OnApplicationFocus(bool hasFocus) override;

  /// Applies pending events now (what OnFrameBegin does); for callers that run no engine.
  void Apply(float deltaTime);

 private:
  friend class Input;
  enum class EventType : uint8_t { Down, Move, Up, Cancel, Key };
  struct Event {
    EventType type;
    int id;  // finger id or key code
    Vec2 position;
    bool down;
  };
  struct TouchState {
    Touch touch;
    Vec2 previous;
    bool changedThisFrame;  // began, ended or cancelled this frame: later events wait
  };
  TouchState* FindTouch(int fingerId);

  Engine& _engine;
  std::vector<Event> _pending, _deferred;
  std::vector<TouchState> _touches;
  static constexpr size_t kKeys = static_cast<size_t>(KeyCode::Count);
  bool _held[kKeys] = {};
  bool _down[kKeys] = {};
  bool _up[kKeys] = {};
  char _text[64] = {};
  char _pendingText[64] = {};
  size_t _textLength = 0, _pendingTextLength = 0;
  Vec2 _mouse;
  bool _mouseHeld = false, _mouseDown = false, _mouseUp = false;
  InputSystem* _previous = nullptr;
};

}  // namespace zarn
