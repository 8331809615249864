// Selectable: the shared part of buttons, toggles, sliders and input fields: the interactable flag
// (also off when a canvas group above says so), the press state, and a colour tint on a target
// graphic for the normal, pressed and disabled looks.
// UiMethods: named operations of component types, so scene data can bind a button's click to a
// component ("Target") and an operation name ("Method") without code.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/ui_events.h"

namespace zarn {

class Graphic;

class Selectable : public Component, public PointerDownHandler, public PointerUpHandler {
 public:
  bool Interactable = true;
  Ref<Graphic> TargetGraphic;  ///< defaults to a graphic on the same node
  Color NormalColor = Color::White();
  Color PressedColor{0.78f, 0.78f, 0.78f, 1};
  Color DisabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  /// Interactable and not switched off by a canvas group.
  bool IsInteractable() const;
  bool IsPressed() const { return _pressed; }

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void Awake() override;
  /// Keeps the tint in step with canvas groups that change under it.
  void LateUpdate() override;
  void VisitFields(FieldVisitor& v) override;

 protected:
  void RefreshTint();
  bool _pressed = false;
};

class UiMethods {
 public:
  using Fn = std::function<void(Component&)>;
  /// Registers `typeName.method` (call from a static initialiser or at start-up).
  static bool Register(std::string typeName, std::string method, Fn fn);
  /// Calls the method on `target`; false (logged) when the type has no such method.
  static bool Call(Component& target, std::string_view method);
};

/// A scene-data binding of a UI event to an operation of a component.
struct UiCall {
  Ref<Component> Target;
  std::string Method;
  void VisitFields(FieldVisitor& v);
};

}  // namespace zarn
