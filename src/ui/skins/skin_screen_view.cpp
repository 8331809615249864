/*
 * Runs the skin screen's tabs, fits its grid to the canvas and shows the gem balance. Enabling the
 * screen sets the balance and opens a tab; ShowTab then has SkinManager filter the cells, restyles
 * the tab buttons and resets the scroll. Disabling it hands the cells back through
 * SkinManager::OnExitSkinView, so closing needs nothing more than deactivating the node. The
 * layout scale worked out in HandleResolutions is shared by the cell height, which SkinManager
 * uses to size the scrolling container, and by the offset of the lowered tabs.
 */
#include "ui/skins/skin_screen_view.h"

#include <cmath>

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/render/screen.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/grid_layout.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tweens.h"
#include "game/wallet/player_manager.h"
#include "play/ball/protect_ball.h"
#include "ui/screens/start_screen.h"
#include "ui/screens/ui_controller.h"
#include "ui/skins/skin_manager.h"
#include "ui/skins/skin_unlock_screen_view.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(SkinScreenView);

namespace {
// Each handler is wrapped so that it can be called by name on a plain Component; a component of
// another type is ignored.
const bool kMethods = [] {
  auto screen = [](void (SkinScreenView::*f)()) {
    return [f](Component& c) {
      if (auto* s = dynamic_cast<SkinScreenView*>(&c)) (s->*f)();
    };
  };
  UiMethods::Register("SkinScreenView", "OnBallButtonClicked", screen(&SkinScreenView::OnBallButtonClicked));
  UiMethods::Register("SkinScreenView", "OnCharacterButtonClicked",
                      screen(&SkinScreenView::OnCharacterButtonClicked));
  UiMethods::Register("SkinScreenView", "OnHoleButtonClicked", screen(&SkinScreenView::OnHoleButtonClicked));
  UiMethods::Register("SkinScreenView", "Close", screen(&SkinScreenView::Close));
  return true;
}();
}  // namespace

void SkinScreenView::VisitFields(FieldVisitor& v) {
  Visit(v, "ballButton", ballButton);
  Visit(v, "characterButton", characterButton);
  Visit(v, "holeButton", holeButton);
  Visit(v, "closeButton", closeButton);
  Visit(v, "grid", grid);
  Visit(v, "gemAmount", gemAmount);
  Visit(v, "unlockView", unlockView);
  Visit(v, "activeColor", activeColor);
  Visit(v, "deactiveColor", deactiveColor);
}

void SkinScreenView::Awake() {
  // Code owns these handlers; each is set once, after removing any earlier ones.
  auto bind = [](Ref<Button>& ref, std::function<void()> f) {
    if (Button* b = ref.Get()) {
      b->OnClick.RemoveAllListeners();
      b->OnClick.AddListener(std::move(f));
    }
  };
  bind(ballButton, [this] { OnBallButtonClicked(); });
  bind(characterButton, [this] { OnCharacterButtonClicked(); });
  bind(holeButton, [this] { OnHoleButtonClicked(); });
  bind(closeButton, [this] { Close(); });
  HandleResolutions();
}

// Works once per view, because it builds on the current spacing and tab positions and a second
// pass would scale them again. While there is no canvas or screen size it returns without setting
// the flag, so a later call can still do it.
void SkinScreenView::HandleResolutions() {
  Canvas* canvas = Canvas::Of(GetNode());
  if (_resized || !canvas || Screen::Width() <= 0 || Screen::Height() <= 0) return;
  _resized = true;
  // The canvas already meets the screen halfway between its width and its height, so the grid
  // scales with the canvas's width: three cells a row fill it on any phone or tablet.
  aspectRatio() = canvas->Size().x / canvas->ReferenceResolution.x;
  GridLayout* g = grid.Get();
  if (!g) return;
  const float a = aspectRatio();
  const Vec2 cell = g->CellSize;
  // CellSize stays as it is and the children are scaled instead, so the spacing takes up their
  // growth. With a = 1.25, a cell 100 wide and a gap of 10, the spacing becomes 35: the step of
  // 135 holds a cell drawn 125 wide and the same gap of 10.
  g->Spacing = {g->Spacing.x + (a - 1) * cell.x, g->Spacing.y + (a - 1) * cell.y};
  // Half the growth of the first row plus a margin of 8: a cell 100 high at a = 1.25 gives 12.5 +
  // 8, rounded up to 21. This replaces the earlier top padding.
  g->Padding.Top = std::ceil((a - 1) * cell.y * 0.5f + 8);
  for (size_t i = 0; i < g->GetNode().ChildCount(); ++i) g->GetNode().Child(i)->SetLocalScale({a, a, a});
  for (Button* tab : {TabButton(SkinType::Ball), TabButton(SkinType::Player), TabButton(SkinType::Hole)}) {
    if (!tab) continue;
    tab->GetNode().SetLocalScale({a, a, a});
    // Only x is scaled; the height of a tab belongs to ToggleButtons.
    if (RectTransform* rt = tab->GetNode().GetComponent<RectTransform>())
      rt->SetAnchoredPosition({rt->AnchoredPosition().x * a, rt->AnchoredPosition().y});
  }
}

// The height as drawn, without the spacing between rows; 0 when there is no grid.
float SkinScreenView::CellHeight() const {
  const GridLayout* g = grid.Get();
  return (g ? g->CellSize.y : 0) * aspectRatio();
}

void SkinScreenView::OnEnable() {
  SetGemAmountText(PlayerManager::SavedGemAmount());
  // The tab of what the player plays with: the ball's, or the character's in the character variant.
  ShowTab(ProtectBall::GameplayType() == ProtectBall::CocukAdamType ? SkinType::Player : SkinType::Ball);
}

void SkinScreenView::OnDisable() {
  // Hidden here so that the next opening does not start with an old unlock view on top.
  if (SkinUnlockScreenView* u = unlockView.Get()) u->GetNode().SetActive(false);
  ToggleButtons(SkinType::Ball);
  SkinManager::OnExitSkinView();
  // The start screen stayed up underneath: its balance shows what purchases left.
  if (UiController* ui = UiController::Instance())
    if (StartScreen* start = ui->StartScreenRef.Get()) start->SetGemAmount(PlayerManager::SavedGemAmount());
}

void SkinScreenView::ShowTab(SkinType type) {
  _tab = type;
  // Filtering also resizes the container, so it comes before the scroll position is set.
  SkinManager::ChangeViewSkinType(type);
  ToggleButtons(type);
  // Each tab opens at its top: the last tab's scroll would land mid-list in another catalogue.
  if (GridLayout* g = grid.Get())
    if (Node* viewport = g->GetNode().Parent())
      if (ScrollRect* scroll = viewport->GetComponentInParent<ScrollRect>())
        scroll->SetVerticalNormalizedPosition(0);
}

// Deactivating the node leads to OnDisable, which does the clean-up.
void SkinScreenView::Close() { GetNode().SetActive(false); }

Button* SkinScreenView::TabButton(SkinType type) const {
  switch (type) {
    case SkinType::Ball:
      return ballButton.Get();
    case SkinType::Player:
      return characterButton.Get();
    case SkinType::Hole:
      return holeButton.Get();
  }
  return nullptr;
}

void SkinScreenView::ToggleButtons(SkinType active) {
  for (SkinType t : {SkinType::Ball, SkinType::Player, SkinType::Hole}) {
    Button* b = TabButton(t);
    if (!b) continue;
    const bool on = t == active;
    if (Image* img = b->GetNode().GetComponent<Image>()) img->SetColor(on ? activeColor : deactiveColor);
    if (b->GetNode().ChildCount() > 0)
      if (Text* label = b->GetNode().Child(0)->GetComponent<Text>()) label->SetAlpha(on ? 1 : 0.5f);
    // The active tab stands up to meet the grid; the others sink a little.
    if (RectTransform* rt = b->GetNode().GetComponent<RectTransform>()) {
      // Stops a move still running on this tab; after two quick taps, two tweens would otherwise
      // pull it to different heights.
      Tweens::Kill(rt);
      UiTweens::AnchorPosY(rt, on ? 0 : -20 * aspectRatio(), 0.2f).SetTarget(rt);
    }
  }
}

void SkinScreenView::SetGemAmountText(int amount) {
  Text* t = gemAmount.Get();
  if (!t) return;
  // The running punch is stopped and the scale put back to 1, so a call in the middle of a punch
  // does not start from an enlarged text.
  _gemIconAnimation.Kill();
  Node* n = &t->GetNode();
  n->SetLocalScale({1, 1, 1});
  _gemIconAnimation = Tweens::PunchScale(n, {0.2f, 0.2f, 0.2f}, 0.2f, 0, 0).SetLoops(2).SetTarget(n);
  // Counts calls, including those where the amount has not changed.
  ++_gemPunches;
  t->SetText("<sprite=0>" + std::to_string(amount));
}

void SkinScreenView::ShowUnlock(const std::shared_ptr<SkinData>& skin) {
  if (SkinUnlockScreenView* u = unlockView.Get(); u && skin) u->Show(skin);
}

}  // namespace zarn
