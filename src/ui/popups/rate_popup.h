// The rate popup ("RatePopup" resource): five stars; four or five open the store page, one to three
// turn to a comment page whose text is sent as a support ticket by mail. Every way out runs the
// exit action, which the game uses to give touch back to the hole and remove the popup.
#pragma once

#include <array>
#include <functional>

#include "engine/core/component.h"

namespace zarn {

class Image;
class Button;
class InputField;

class RatePopup : public Component {
  ZARN_COMPONENT(RatePopup)
 public:
  Ref<Image> Bg;
  Ref<Node> StarsPanel, CommentPanel;
  Ref<Button> CloseButton, RateButton;
  std::vector<Ref<Button>> StarButtons;
  std::vector<Ref<Image>> StarSelectedImages;
  Ref<Button> CommentCloseButton, CommentSubmitButton;
  Ref<InputField> CommentText;

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;
  void Show(bool voluntary);
  void SetOnExit(std::function<void()> action) { _onExitAction = std::move(action); }
  void Hide();
  void ButtonClicked(int index);
  void Rate();
  void SubmitComment();

  int SelectedStars() const { return _selectedStarCount; }
  bool Voluntary() const { return _isVoluntary; }
  /// "Zarn Ball (TicketId: T{ticket}0{stars})".
  static std::string TicketSubject(int ticket, int stars);

 private:
  void Wire();
  bool _wired = false;
  int _selectedStarCount = 0;
  bool _isVoluntary = false;
  bool _hidden = false;
  std::function<void()> _onExitAction;
};

}  // namespace zarn
