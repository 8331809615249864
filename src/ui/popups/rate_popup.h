// The rate popup: shown after some wins; its exit action hands touch back to the hole.
#pragma once

#include <functional>

#include "engine/core/component.h"

namespace zarn {

class RatePopup : public Component {
  ZARN_COMPONENT(RatePopup)
 public:
  std::function<void()> ExitAction;
  void Show(bool voluntary);
  void Close();
  bool Voluntary() const { return _voluntary; }

 private:
  bool _voluntary = false;
};

}  // namespace zarn
