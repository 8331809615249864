/*
 * Sends screen points, fingers, keys and text at a small canvas and checks how the UI answers. The
 * raycast tests ask the raycaster directly and compare the names of the hit nodes in order. The
 * tap tests feed an InputSystem instead: an event is queued first, engine.Tick lets the UI act on
 * it, and only then is the result read. Both fixtures run the base SetUp before adding nodes,
 * because those nodes hang under its root. Points are in pixels with y growing upwards, and the
 * screen centre is (540, 960).
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "ui_fixture.h"

namespace zarn {
namespace {

using test::RectSpec;

// Keeps the order of the hits, so a comparison checks the order as well as which nodes were hit.
std::vector<std::string> Names(const std::vector<RaycastResult>& hits) {
  std::vector<std::string> out;
  for (const auto& h : hits) out.push_back(h.node->Name());
  return out;
}

class RaycastTest : public test::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    // With the screen centre at x 540, a spans x 340 to 740, b 390 to 790, bChild 540 to 640 and c
    // 290 to 690. The four overlap at the centre, which lies exactly on bChild's left edge, so the
    // tests also rely on an edge counting as inside.
    a = AddImage(root, "a", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400}});
    b = AddImage(root, "b", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {50, 0}, {400, 400}});
    bChild =
        AddImage(&b->GetNode(), "bChild", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}});
    c = AddImage(root, "c", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {-50, 0}, {400, 400}});
  }
  std::vector<std::string> At(Vec2 p) {
    // The vector is shared by all queries of a test, so the hits of an earlier point must be
    // cleared first.
    hits.clear();
    raycaster->Raycast(p, hits);
    return Names(hits);
  }
  Image *a, *b, *bChild, *c;
  std::vector<RaycastResult> hits;
  const Vec2 kCentre{540, 960};
};

TEST_F(RaycastTest, ListsEveryHitInDrawOrder) {
  using V = std::vector<std::string>;
  EXPECT_EQ(At(kCentre), (V{"a", "b", "bChild", "c"}));
  EXPECT_EQ(At({540 + 240, 960}), (V{"b"}));  // only b reaches that far right
  EXPECT_EQ(At({10, 10}), V{});
  // Index 0 puts c before its siblings, so it moves from last to first in the hit order while b
  // still comes directly before its own child.
  c->GetNode().SetSiblingIndex(0);
  EXPECT_EQ(At(kCentre), (V{"c", "a", "b", "bChild"}));
}

TEST_F(RaycastTest, SkipsWhatDoesNotTakeRaycasts) {
  using V = std::vector<std::string>;
  // Three separate ways to drop out: the graphic refuses raycasts, the whole node is inactive, or
  // only the component is disabled. Disabling bChild leaves its parent b hittable.
  a->SetRaycastTarget(false);
  c->GetNode().SetActive(false);
  bChild->SetEnabled(false);
  EXPECT_EQ(At(kCentre), (V{"b"}));
}

TEST_F(RaycastTest, CanvasGroupThatDoesNotBlockHidesItsSubtree) {
  using V = std::vector<std::string>;
  auto* group = b->GetNode().AddComponent<CanvasGroup>();
  group->BlocksRaycasts = false;
  EXPECT_EQ(At(kCentre), (V{"a", "c"}));
  group->BlocksRaycasts = true;
  group->Alpha = 0;  // invisible but still blocking, as a fading screen is
  EXPECT_EQ(At(kCentre), (V{"a", "b", "bChild", "c"}));
}

TEST_F(RaycastTest, RotatedAndScaledRectanglesAreHitWhereTheyAreDrawn) {
  auto& n = bChild->GetNode();
  auto hitsChild = [&](Vec2 p) {
    auto names = At(p);
    return std::find(names.begin(), names.end(), "bChild") != names.end();
  };
  // The child's centre is at x 590 and its half width is 50, so x 730 is 90 pixels outside until
  // the scale of 3 makes the half width 150.
  EXPECT_FALSE(hitsChild({540 + 50 + 140, 960}));
  n.SetLocalScale({3, 1, 1});
  EXPECT_TRUE(hitsChild({540 + 50 + 140, 960}));  // 300 wide now
  n.SetLocalScale({1, 1, 1});
  n.SetLocalEulerAngles({0, 0, 45});
  // The point lies about 69 from the centre along the diagonal. After the 45 degree turn the
  // middle of a side faces that way, only 50 from the centre, so a test against the unrotated
  // bounds would wrongly report a hit.
  EXPECT_FALSE(hitsChild({540 + 50 + 49, 960 + 49}));  // a corner rotated away
  EXPECT_TRUE(hitsChild({540 + 50 + 69, 960}));        // half the diagonal is 70.7
}

// The game's path: the platform pushes finger events into the input system, the engine ticks, the
// event system reads the frame's touches.
class TapTest : public test::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    input = std::make_unique<InputSystem>(engine);
    engine.CreateNode("EventSystem")->AddComponent<EventSystem>();
    Image* bg = AddImage(root, "button", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 100}});
    button = bg->GetNode().AddComponent<Button>();
    label = test::AddRect(engine, &bg->GetNode(), "label", {})->GetNode().AddComponent<Text>();
    label->SetText("Tap me");
    // The counter is raised before the text is built, so the first click shows "Tapped 1".
    button->OnClick.AddListener([this] { label->SetText("Tapped " + std::to_string(++clicks)); });
    engine.Tick(0.016);
  }
  // Press, move and release each get a frame of their own, so the event system sees them as
  // separate steps. The move is sent only when the two points differ, and one more frame runs
  // after the release before the caller checks anything.
  void Tap(Vec2 down, Vec2 up) {
    input->FingerDown(3, down);
    engine.Tick(0.016);
    if (up != down) {
      input->FingerMove(3, up);
      engine.Tick(0.016);
    }
    input->FingerUp(3, up);
    engine.Tick(0.016);
    engine.Tick(0.016);
  }
  std::unique_ptr<InputSystem> input;
  Button* button = nullptr;
  Text* label = nullptr;
  int clicks = 0;
  // The button spans x 390 to 690 and y 910 to 1010, so this point (640, 980) is inside it but
  // away from its centre.
  const Vec2 kOnButton{540 + 100, 960 + 20};
};

TEST_F(TapTest, ATapThroughTheInputSystemClicksTheButton) {
  Tap(kOnButton, kOnButton);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(label->GetText(), "Tapped 1");
  Tap({540, 960 + 40}, {540, 960 + 40});  // on the label, a child of the button
  EXPECT_EQ(clicks, 2);
}

TEST_F(TapTest, NoClickOffTheButtonOrWhenReleasedElsewhere) {
  Tap({100, 100}, {100, 100});
  Tap(kOnButton, {100, 100});  // pressed on it, lifted off it
  EXPECT_EQ(clicks, 0);
}

TEST_F(TapTest, PressedTintWhileHeldAndNoClickWhenNotInteractable) {
  // The finger is driven by hand here because Tap would already have lifted it before the pressed
  // state could be checked.
  input->FingerDown(0, kOnButton);
  engine.Tick(0.016);
  EXPECT_TRUE(button->IsPressed());
  EXPECT_EQ(button->TargetGraphic->Tint(), button->PressedColor);
  EXPECT_TRUE(EventSystem::Current()->IsPointerOverGameObject(0));
  EXPECT_FALSE(EventSystem::Current()->IsPointerOverGameObject(5));  // no such finger
  input->FingerUp(0, kOnButton);
  engine.Tick(0.016);
  EXPECT_EQ(clicks, 1);

  // The group sits on the button's own node and still governs it. The click count stays at 1 and
  // the tint changes to the disabled colour.
  button->GetNode().AddComponent<CanvasGroup>()->Interactable = false;
  Tap(kOnButton, kOnButton);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(button->TargetGraphic->Tint(), button->DisabledColor);
}

TEST_F(TapTest, ListenersCanBeRemoved) {
  int other = 0;
  int id = button->OnClick.AddListener([&] { ++other; });
  Tap(kOnButton, kOnButton);
  // Removal by id takes away just this listener; the one added in SetUp keeps counting, so clicks
  // reaches 2 while other stays at 1.
  button->OnClick.RemoveListener(id);
  Tap(kOnButton, kOnButton);
  EXPECT_EQ(other, 1);
  EXPECT_EQ(clicks, 2);
  button->OnClick.RemoveAllListeners();
  Tap(kOnButton, kOnButton);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(button->OnClick.ListenerCount(), 0u);
}

TEST_F(TapTest, SceneBoundCallsReachRegisteredMethods) {
  static int toggles = 0;
  // The callback captures nothing, which is why the counter is a static and not a plain local.
  UiMethods::Register("Text", "TestToggle", [](Component&) { ++toggles; });
  button->OnClickCalls.push_back({label, "TestToggle"});
  // A name that was never registered must leave a log entry and must not keep the registered call
  // from running.
  button->OnClickCalls.push_back({label, "Missing"});
  LogCapture log;
  Tap(kOnButton, kOnButton);
  EXPECT_EQ(toggles, 1);
  EXPECT_TRUE(log.Contains("Text.Missing"));
}

TEST_F(TapTest, DragMovesASliderAndTogglesFlipOnTap) {
  RectTransform* track =
      test::AddRect(engine, root, "slider", {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 100}, {800, 60}});
  track->GetNode().AddComponent<Image>();
  auto* slider = track->GetNode().AddComponent<Slider>();
  RectTransform* fill =
      test::AddRect(engine, &track->GetNode(), "fill", {{0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {0, 0}});
  slider->FillRect = fill;
  float values = 0;
  slider->OnValueChanged.AddListener([&](float v) { values = v; });
  // Canvas 1080 wide at scale 1: the track spans x 140..940, y 100..160.
  input->FingerDown(1, {140 + 80, 130});
  engine.Tick(0.016);
  // The value is the finger's distance along the track: 80 of 800 gives 0.1, and the later move to
  // 600 of 800 gives 0.75. The fill's right anchor follows the same number.
  EXPECT_NEAR(slider->Value(), 0.1f, 1e-3f);
  input->FingerMove(1, {140 + 600, 135});
  engine.Tick(0.016);
  EXPECT_NEAR(slider->Value(), 0.75f, 1e-3f);
  EXPECT_NEAR(values, 0.75f, 1e-3f);
  EXPECT_NEAR(fill->AnchorMax().x, 0.75f, 1e-3f);
  input->FingerUp(1, {140 + 600, 135});
  engine.Tick(0.016);

  Image* box = AddImage(root, "toggle", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {100, 100}});
  auto* toggle = box->GetNode().AddComponent<Toggle>();
  Image* check = AddImage(&box->GetNode(), "check", {});
  toggle->Checkmark = check;
  // Starts from a known off state, so that the single tap below has to turn it on. The listener is
  // added afterwards and can only report the tap.
  toggle->SetIsOnWithoutNotify(false);
  bool reported = false;
  toggle->OnValueChanged.AddListener([&](bool on) { reported = on; });
  Tap({50, 50}, {50, 50});
  EXPECT_TRUE(toggle->IsOn());
  EXPECT_TRUE(reported);
  EXPECT_TRUE(check->Enabled());
}

TEST_F(TapTest, InputFieldTakesTypedTextAndSubmitsOnEnter) {
  Image* box = AddImage(root, "field", {{0, 1}, {0, 1}, {0, 1}, {0, 0}, {600, 80}});
  auto* field = box->GetNode().AddComponent<InputField>();
  Text* shown = test::AddRect(engine, &box->GetNode(), "text", {})->GetNode().AddComponent<Text>();
  field->TextComponent = shown;
  field->CharacterLimit = 8;
  std::string submitted, ended;
  field->OnSubmit.AddListener([&](const std::string& s) { submitted = s; });
  field->OnEndEdit.AddListener([&](const std::string& s) { ended = s; });

  // The field hangs from the top-left corner and spans x 0 to 600 and y 1840 to 1920, so this tap
  // lands inside and gives it focus, which the typing below needs.
  Tap({20, 1900}, {20, 1900});
  ASSERT_TRUE(field->IsFocused());
  input->Text("help <b>\nmé");
  engine.Tick(0.016);
  EXPECT_EQ(field->GetText(), "help <b>");  // limited to 8; the line break is dropped
  input->Key(KeyCode::Backspace, true);
  engine.Tick(0.016);
  // Backspace is released before Return goes down; both events are handled in the same frame.
  input->Key(KeyCode::Backspace, false);
  input->Key(KeyCode::Return, true);
  engine.Tick(0.016);
  EXPECT_EQ(submitted, "help <b");
  EXPECT_EQ(ended, "help <b");
  EXPECT_FALSE(field->IsFocused());
  EXPECT_EQ(StripRichText(shown->GetText()), "help <b");  // typed markup shows as typed

  // Focus is given by code this time, and the old submission is cleared so that a new one would be
  // noticed.
  field->ActivateInputField();
  submitted.clear();
  Tap({900, 100}, {900, 100});  // a press elsewhere ends the edit without submitting
  EXPECT_FALSE(field->IsFocused());
  EXPECT_TRUE(submitted.empty());
}

}  // namespace
}  // namespace zarn
