// A component on a swallowable object that reacts when the hole swallows it (a gem adds its value).
// The destroyer finds it by this interface, so play need not know what the game makes of it.
#pragma once

namespace zarn {

class ISwallowListener {
 public:
  virtual ~ISwallowListener() = default;
  /// Called once, just before the object goes back to the pool.
  virtual void OnSwallowed() = 0;
};

}  // namespace zarn
