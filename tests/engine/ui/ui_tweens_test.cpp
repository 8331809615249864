/*
 * Runs UI tweens on a real canvas in fixed steps and checks the values midway, at the end and
 * after a kill. It also checks that tweened positions survive a layout pass, including a tween
 * that moves the node and not its RectTransform.
 */
#include "engine/ui/ui_tweens.h"

#include <gtest/gtest.h>

#include "engine/tween/tweens.h"
#include "engine/ui/text.h"
#include "ui_fixture.h"

namespace zarn {
namespace {

using test::UiFixture;

void Advance(Engine& e, double seconds) {
  // The margin absorbs rounding: ten additions of 0.01 give slightly less than 0.1, and without it
  // an eleventh tick would run.
  for (double t = 0; t < seconds - 1e-9; t += 0.01) e.Tick(0.01);
}

TEST_F(UiFixture, TweensReachTheirEndValuesAndStopWithTheirTarget) {
  RectTransform* rt = test::AddRect(engine, root, "r", {});
  Image* img = rt->GetNode().AddComponent<Image>();
  auto* group = rt->GetNode().AddComponent<CanvasGroup>();
  UiTweens::AnchorPosY(rt, 30, 0.2f);
  UiTweens::SizeDelta(rt, {50, 60}, 0.2f);
  UiTweens::Fade(img, 0.25f, 0.2f);
  UiTweens::Fade(group, 0, 0.2f);
  UiTweens::FillAmount(img, 0.5f, 0.2f);
  Advance(engine, 0.1);
  EXPECT_GT(rt->AnchoredPosition().y, 0);
  EXPECT_LT(rt->AnchoredPosition().y, 30);
  Advance(engine, 0.2);
  EXPECT_EQ(rt->AnchoredPosition(), Vec2(0, 30));
  EXPECT_EQ(rt->SizeDelta(), Vec2(50, 60));
  EXPECT_FLOAT_EQ(img->Alpha(), 0.25f);
  EXPECT_FLOAT_EQ(group->Alpha, 0);
  EXPECT_FLOAT_EQ(img->FillAmount(), 0.5f);
  canvas->Layout();
  // Screen centre 960 plus the offset 30, less half of the new height 60.
  EXPECT_NEAR(rt->ScreenRect().y, 960 + 30 - 30, 0.01f);  // the layout follows the tweened value

  // Killing by the component stops its tweens where they are.
  UiTweens::AnchorPosX(rt, 100, 1);
  Advance(engine, 0.2);
  // The count is the X tween alone; the finished ones on rt no longer count.
  EXPECT_EQ(Tweens::Kill(rt), 1);
  float x = rt->AnchoredPosition().x;
  Advance(engine, 0.5);
  EXPECT_EQ(rt->AnchoredPosition().x, x);
}

TEST_F(UiFixture, ALocalMoveTweenOfAUiNodeMovesItsAnchoredPosition) {
  RectTransform* rt =
      test::AddRect(engine, root, "r", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10}});
  canvas->Layout();
  Tweens::LocalMoveY(&rt->GetNode(), rt->GetNode().LocalPosition().y + 40, 0.1f);
  Advance(engine, 0.2);
  EXPECT_NEAR(rt->AnchoredPosition().y, 40, 1e-3f);
  canvas->Layout();  // and the next layout pass keeps it there
  EXPECT_NEAR(rt->ScreenRect().Center().y, 960 + 40, 0.01f);
}

}  // namespace
}  // namespace zarn
