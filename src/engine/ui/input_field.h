// InputField: one line of typed text. A tap focuses it (the event system then feeds it typed text,
// Backspace and Enter); Enter submits: OnSubmit and OnEndEdit with the text, and the focus goes.
// Losing the focus otherwise ends the edit with OnEndEdit only. The text shows in TextComponent (as
// plain text: markup typed by the player is not interpreted), the placeholder while it is empty,
// and an optional caret image that blinks after the last character while focused.
#pragma once

#include <string>

#include "engine/ui/selectable.h"

namespace zarn {

class Text;
class Image;

class InputField : public Selectable, public PointerClickHandler {
  ZARN_COMPONENT(InputField)
 public:
  Ref<Text> TextComponent;
  Ref<Graphic> Placeholder;
  Ref<Image> Caret;
  int CharacterLimit = 0;  ///< codepoints; 0 is no limit
  UiEvent<const std::string&> OnValueChanged;
  UiEvent<const std::string&> OnEndEdit;
  UiEvent<const std::string&> OnSubmit;

  const std::string& GetText() const { return _text; }
  void SetText(std::string text);
  void SetTextWithoutNotify(std::string text);
  /// Byte offset of the caret (always the end: single-line editing appends).
  size_t CaretPosition() const { return _text.size(); }
  bool IsFocused() const { return _focused; }

  /// Takes the focus (and the event system's selection).
  void ActivateInputField();
  /// Drops the focus; `submit` reports OnSubmit before OnEndEdit.
  void DeactivateInputField(bool submit);
  /// Typed text (UTF-8); line breaks are dropped.
  void AppendText(std::string_view utf8);
  void Backspace();
  /// Enter: submits and drops the focus.
  void Submit() { DeactivateInputField(true); }

  void Awake() override;
  void LateUpdate() override;
  void OnPointerClick(PointerEventData& e) override;
  void VisitFields(FieldVisitor& v) override;

 private:
  void Refresh();
  std::string _text;
  bool _focused = false;
  float _blinkStart = 0;
};

}  // namespace zarn
