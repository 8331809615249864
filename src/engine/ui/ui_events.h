// Pointer events and the handler interfaces UI components implement. The event system sends an
// event to the first node, from the hit node up through its parents, that has a component with the
// matching interface (so a tap on a button's label reaches the button).
#pragma once

#include <functional>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace zarn {

class Node;

struct PointerEventData {
  int pointerId = 0;
  Vec2 position;       ///< screen pixels
  Vec2 pressPosition;  ///< where the press began
  Vec2 delta;          ///< movement since the last event
  Ref<Node> pressed;   ///< node that took the press (its down/up/click handler)
  Ref<Node> dragged;   ///< node that takes the drag
  Ref<Node> hovered;   ///< topmost raycast hit at the press
  bool dragging = false;
  bool used = false;
};

class PointerDownHandler {
 public:
  virtual ~PointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
class PointerUpHandler {
 public:
  virtual ~PointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
class PointerClickHandler {
 public:
  virtual ~PointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
class DragHandler {
 public:
  virtual ~DragHandler() = default;
  virtual void OnBeginDrag(PointerEventData&) {}
  virtual void OnDrag(PointerEventData& e) = 0;
  virtual void OnEndDrag(PointerEventData&) {}
};

/// Listeners that code adds and removes; a listener may add or remove listeners while it runs.
template <class... Args>
class UiEvent {
 public:
  using Fn = std::function<void(Args...)>;
  /// Returns an id for RemoveListener.
  int AddListener(Fn fn) {
    _items.push_back({++_nextId, std::move(fn)});
    return _nextId;
  }
  void RemoveListener(int id) {
    for (auto& it : _items)
      if (it.id == id) it.fn = nullptr;
    Compact();
  }
  void RemoveAllListeners() {
    for (auto& it : _items) it.fn = nullptr;
    Compact();
  }
  size_t ListenerCount() const {
    size_t n = 0;
    for (auto& it : _items) n += it.fn != nullptr;
    return n;
  }
  void Invoke(Args... args) {
    ++_invoking;
    // Listeners added during the call run next time; removed ones are skipped at once.
    for (size_t i = 0, n = _items.size(); i < n && i < _items.size(); ++i)
      if (_items[i].fn) {
        Fn fn = _items[i].fn;  // the listener may remove itself
        fn(args...);
      }
    --_invoking;
    Compact();
  }

 private:
  void Compact() {
    if (_invoking) return;
    std::erase_if(_items, [](const Item& it) { return !it.fn; });
  }
  struct Item {
    int id;
    Fn fn;
  };
  std::vector<Item> _items;
  int _nextId = 0;
  int _invoking = 0;
};

}  // namespace zarn
