// Tells whether a screen point lies on a UI element that carries a tag, so that UI elements tagged
// "UiPrevent" swallow touches before they reach the hole.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace zarn {

class GraphicRaycaster;
class EventSystem;

class UIRaycaster : public Component {
  ZARN_COMPONENT(UIRaycaster)
 public:
  void Init();
  /// True when the topmost-first walk of the UI hits at pos finds one whose own node has the tag.
  bool IsMouseOnTag(const std::string& searchTag, Vec3 pos) const;
  /// Whether the event system reports the finger (or the pointer, -1) over a UI element.
  bool IsPointerOverUi(int fingerId) const;

 private:
  Ref<GraphicRaycaster> _raycaster;  // on the UI's canvas, which may go first
  Ref<EventSystem> _eventSystem;
};

}  // namespace zarn
