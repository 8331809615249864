/*
 * Feeds finger, key and text events to an InputSystem and checks what the static Input queries
 * report after each engine tick. Events sent between two ticks are gathered and show up only in
 * the next frame, so a test sends first, calls Frame, then reads. A press and release inside one
 * gap are spread over two frames so that neither is lost.
 */
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include <vector>

namespace zarn {
namespace {

class InputTest : public ::testing::Test {
 protected:
  Engine engine;
  // Holds a reference to the engine, so it must be declared after it and is destroyed before it.
  InputSystem input{engine};
  void Frame() { engine.Tick(1.0 / 60); }
};

// One frame of a drag. delta is measured from where the finger stood in the previous frame, not
// from the previous event: from (100, 200), moves to (110, 200) and (120, 230) give (20, 30).
struct DragStep {
  const char* what;
  std::vector<Vec2> moves;  // events before this frame (empty: none)
  bool release;
  TouchPhase phase;
  Vec2 delta;
};

TEST_F(InputTest, DragGoesThroughEveryPhaseWithPerFrameMovement) {
  input.FingerDown(0, {100, 200});
  Frame();
  ASSERT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vec2(0, 0));

  const DragStep steps[] = {
      {"two moves in one frame add up", {{110, 200}, {120, 230}}, false, TouchPhase::Moved, {20, 30}},
      {"no event: stationary", {}, false, TouchPhase::Stationary, {0, 0}},
      {"move back", {{100, 200}}, false, TouchPhase::Moved, {-20, -30}},
      {"release with a last move", {{105, 190}}, true, TouchPhase::Ended, {5, -10}},
  };
  for (const DragStep& s : steps) {
    SCOPED_TRACE(s.what);
    for (Vec2 p : s.moves) input.FingerMove(0, p);
    // Releases where the last move ended, so the release itself adds nothing to the expected
    // delta.
    if (s.release) input.FingerUp(0, s.moves.empty() ? Vec2{} : s.moves.back());
    Frame();
    ASSERT_EQ(Input::TouchCount(), 1);
    Touch t = Input::GetTouch(0);
    EXPECT_EQ(t.phase, s.phase);
    EXPECT_FLOAT_EQ(t.deltaPosition.x, s.delta.x);
    EXPECT_FLOAT_EQ(t.deltaPosition.y, s.delta.y);
  }
  Frame();
  EXPECT_EQ(Input::TouchCount(), 0);
}

// The browser draws at fewer pixels when frames run long: a finger held through that keeps moving
// by what it moved, not by the jump between the two resolutions.
TEST_F(InputTest, ADragHeldThroughANewResolutionMovesOnlyByTheFingersMovement) {
  input.FingerDown(0, {300, 400});
  Frame();
  input.FingerMove(0, {320, 400});  // arrived before the resize: in the old pixels
  // Scales both the last frame's position and the pending move: (300, 400) becomes (150, 300) and
  // (320, 400) becomes (160, 300), a delta of (10, 0). The next move to (166, 303) then gives (6,
  // 3).
  input.Rescale(0.5f, 0.75f);
  Frame();
  Touch t = Input::GetTouch(0);
  EXPECT_FLOAT_EQ(t.deltaPosition.x, 10);
  EXPECT_FLOAT_EQ(t.deltaPosition.y, 0);
  input.FingerMove(0, {166, 303});  // in the new pixels
  Frame();
  t = Input::GetTouch(0);
  EXPECT_FLOAT_EQ(t.deltaPosition.x, 6);
  EXPECT_FLOAT_EQ(t.deltaPosition.y, 3);
  EXPECT_FLOAT_EQ(Input::MousePosition().x, 166);
}

TEST_F(InputTest, TapWithinOneFrameStillShowsBeganThenEnded) {
  input.FingerDown(3, {10, 10});
  input.FingerMove(3, {14, 10});
  input.FingerUp(3, {14, 10});
  Frame();
  ASSERT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  // Still the position of the press: the move to (14, 10) is held back with the release and
  // appears as the next frame's delta of (4, 0).
  EXPECT_EQ(Input::GetTouch(0).position, Vec2(10, 10));
  Frame();
  ASSERT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vec2(4, 0));
  Frame();
  EXPECT_EQ(Input::TouchCount(), 0);
}

TEST_F(InputTest, FingersKeepTheirIdsAndCancelEndsATouch) {
  input.FingerDown(0, {1, 1});
  input.FingerDown(2, {5, 5});
  Frame();
  ASSERT_EQ(Input::TouchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 2);
  input.FingerCancel(0);
  input.FingerMove(2, {6, 5});
  Frame();
  // A canceled touch keeps its place for one frame so that its end can be seen. After that finger
  // 2 moves down to index 0, so follow a finger by fingerId, not by index.
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Moved);
  Frame();
  ASSERT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 2);
}

TEST_F(InputTest, FocusLossCancelsLiveTouches) {
  input.FingerDown(0, {1, 1});
  Frame();
  // Reaches the input through the engine; no finger event is sent, yet the touch must end.
  engine.SendApplicationFocus(false);
  Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
}

TEST_F(InputTest, KeysReportDownHeldUpOncePerFrame) {
  input.Key(KeyCode::F3, true);
  input.Key(KeyCode::F3, false);  // pressed and released between two frames
  Frame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::F3));
  // The key is already up by now, but the release waits a frame so that the press counts as held
  // once.
  EXPECT_TRUE(Input::GetKey(KeyCode::F3));
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::F3));
  Frame();
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::F3));
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::F3));
  EXPECT_FALSE(Input::GetKey(KeyCode::F3));
  Frame();
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::F3));
}

TEST_F(InputTest, MouseButtonMirrorsFingerZero) {
  input.FingerDown(0, {30, 40});
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::MousePosition(), Vec2(30, 40));
  input.FingerUp(0, {31, 40});
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(InputTest, TypedTextLastsOneFrame) {
  input.Text("ab");
  input.Text("c");
  Frame();
  // Both calls fall before the same tick, so their text is joined in order.
  EXPECT_EQ(Input::InputString(), "abc");
  Frame();
  EXPECT_EQ(Input::InputString(), "");
}

}  // namespace
}  // namespace zarn
