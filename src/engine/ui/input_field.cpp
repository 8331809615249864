/*
 * Keeps the typed text as UTF-8 and mirrors it into the text, placeholder and caret components.
 * Edits build a new string and go through SetText, which refreshes the display before telling
 * listeners. Focus is held here and matched with the event system's selection, while LateUpdate
 * blinks and places the caret.
 */
#include "engine/ui/input_field.h"

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/core/time.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(InputField);

namespace {
size_t CodepointCount(std::string_view s) {
  size_t n = 0;
  // Continuation bytes have the form 10xxxxxx, so counting the others counts codepoints: a
  // two-byte letter adds 1.
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}
}  // namespace

void InputField::Awake() {
  Selectable::Awake();
  Refresh();
}

void InputField::SetTextWithoutNotify(std::string text) {
  _text = std::move(text);
  Refresh();
}

void InputField::SetText(std::string text) {
  if (text == _text) return;
  SetTextWithoutNotify(std::move(text));
  OnValueChanged.Invoke(_text);
}

void InputField::ActivateInputField() {
  if (!IsInteractable()) return;
  _focused = true;
  _blinkStart = Time::UnscaledTime();
  if (auto* es = EventSystem::Current()) es->SetSelected(&GetNode());
  Refresh();
}

void InputField::DeactivateInputField(bool submit) {
  if (!_focused) return;
  // Cleared before the selection changes, so a nested call returns at once and the edit ends only
  // once.
  _focused = false;
  if (auto* es = EventSystem::Current(); es && es->Selected() == &GetNode()) es->SetSelected(nullptr);
  Refresh();
  std::string text = _text;  // listeners may change the field
  if (submit) OnSubmit.Invoke(text);
  OnEndEdit.Invoke(text);
}

void InputField::AppendText(std::string_view utf8) {
  if (!_focused) return;
  std::string next = _text;
  size_t count = CodepointCount(next);
  for (size_t i = 0; i < utf8.size();) {
    auto b = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the sequence length; an invalid one counts as a single byte. The next
    // line stops a cut-off sequence from reading past the end.
    size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
    len = std::min(len, utf8.size() - i);
    // The limit drops only new codepoints: with a limit of 3, "ab" plus "cde" becomes "abc". Text
    // that is already longer is not cut.
    if (utf8[i] != '\n' && utf8[i] != '\r' &&
        (CharacterLimit <= 0 || count < static_cast<size_t>(CharacterLimit))) {
      next.append(utf8.substr(i, len));
      ++count;
    }
    i += len;
  }
  _blinkStart = Time::UnscaledTime();
  // One call raises at most one change event, however many characters arrive, and none if all were
  // dropped.
  SetText(std::move(next));
}

void InputField::Backspace() {
  if (!_focused || _text.empty()) return;
  std::string next = _text;
  // Steps back over continuation bytes to the lead byte, so a whole codepoint is removed and the
  // text stays valid UTF-8.
  size_t i = next.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(next[i]) & 0xC0) == 0x80) --i;
  next.erase(i);
  _blinkStart = Time::UnscaledTime();
  SetText(std::move(next));
}

void InputField::OnPointerClick(PointerEventData&) {
  if (!_focused) ActivateInputField();
}

void InputField::Refresh() {
  if (auto* t = TextComponent.Get()) t->SetText("<noparse>" + _text + "</noparse>");
  // Focus alone hides the placeholder, even before anything is typed.
  if (auto* p = Placeholder.Get()) p->SetEnabled(_text.empty() && !_focused);
}

void InputField::LateUpdate() {
  Selectable::LateUpdate();
  Image* caret = Caret.Get();
  if (!caret) return;
  // Half a second on, half a second off, restarting at each keystroke.
  bool on = _focused && static_cast<int>((Time::UnscaledTime() - _blinkStart) * 2) % 2 == 0;
  if (caret->Enabled() != on) caret->SetEnabled(on);
  Text* text = TextComponent.Get();
  RectTransform* rt = caret->Rect();
  if (!on || !text || !rt) return;
  const TextLayoutResult& l = text->Layout();
  float x = 0;
  if (!l.cells.empty()) {
    x = l.cells.back().cellMax.x;
  } else if (RectTransform* trt = text->Rect()) {
    // Empty text has no cell to follow, so the caret goes where the alignment would start: centred
    // in a width of 200, x = 100.
    int a = static_cast<int>(text->Alignment);
    x = trt->Size().x * (a % 3) * 0.5f;
  }
  rt->SetAnchors({0, 0.5f}, {0, 0.5f});
  rt->SetAnchoredPosition({x, 0});
}

void InputField::VisitFields(FieldVisitor& v) {
  Selectable::VisitFields(v);
  Visit(v, "TextComponent", TextComponent);
  Visit(v, "Placeholder", Placeholder);
  Visit(v, "Caret", Caret);
  Visit(v, "CharacterLimit", CharacterLimit);
  std::string text = _text;
  Visit(v, "Text", text);
  // Loading raises no change event and leaves the display alone; Awake calls Refresh to show the
  // text.
  if (v.Reading()) _text = std::move(text);
}

}  // namespace zarn
