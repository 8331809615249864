/*
 * Tints a graphic to show whether a control is disabled, pressed or normal, and keeps a table of
 * UI methods that can be called by name. Pointer events set _pressed and RefreshTint turns the
 * state into a colour.
 */
#include "engine/ui/selectable.h"

#include <map>

#include "engine/core/node.h"
#include "engine/log/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace zarn {

bool Selectable::IsInteractable() const {
  return Interactable && IsActiveAndEnabled() && CanvasGroup::Effective(GetNode()).interactable;
}

void Selectable::Awake() {
  if (!TargetGraphic) TargetGraphic = GetNode().GetComponent<Graphic>();
  RefreshTint();
}

void Selectable::RefreshTint() {
  Graphic* g = TargetGraphic.Get();
  if (!g) return;
  // Disabled wins over pressed, so a control switched off while held shows DisabledColor.
  Color c = !IsInteractable() ? DisabledColor : (_pressed ? PressedColor : NormalColor);
  if (g->Tint() != c) g->SetTint(c);
}

// Checked every frame because Interactable or a canvas group can change without a pointer event.
void Selectable::LateUpdate() { RefreshTint(); }

void Selectable::OnPointerDown(PointerEventData&) {
  _pressed = IsInteractable();
  RefreshTint();
}

void Selectable::OnPointerUp(PointerEventData&) {
  _pressed = false;
  RefreshTint();
}

void Selectable::VisitFields(FieldVisitor& v) {
  Visit(v, "Interactable", Interactable);
  Visit(v, "TargetGraphic", TargetGraphic);
  Visit(v, "NormalColor", NormalColor);
  Visit(v, "PressedColor", PressedColor);
  Visit(v, "DisabledColor", DisabledColor);
}

namespace {
std::map<std::string, UiMethods::Fn, std::less<>>& Methods() {
  // Created on first use, so Register also works from static initialisers in other source files.
  static std::map<std::string, UiMethods::Fn, std::less<>> m;
  return m;
}
}  // namespace

bool UiMethods::Register(std::string typeName, std::string method, Fn fn) {
  // Registering the same type and method again replaces the earlier function.
  Methods()[typeName + "." + method] = std::move(fn);
  return true;
}

bool UiMethods::Call(Component& target, std::string_view method) {
  std::string key = std::string(target.TypeName()) + "." + std::string(method);
  auto it = Methods().find(key);
  if (it == Methods().end()) {
    Log::Error("UiMethods", "no UI method " + key + " (on " + target.GetNode().Name() + ")");
    return false;
  }
  it->second(target);
  return true;
}

void UiCall::VisitFields(FieldVisitor& v) {
  Visit(v, "Target", Target);
  Visit(v, "Method", Method);
}

}  // namespace zarn
