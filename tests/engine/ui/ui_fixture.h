// A canvas on a screen of a given size, and helpers that build UI nodes in a line each.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace zarn::test {

// Callers fill this by position, so the field order matters: position and size are both Vec2, and
// swapping them would still compile.
struct RectSpec {
  Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, pivot{0.5f, 0.5f}, position, size{100, 100};
};

inline RectTransform* AddRect(Engine& engine, Node* parent, const char* name, const RectSpec& s) {
  Node* n = engine.CreateNode(name, parent);
  auto* rt = n->AddComponent<RectTransform>();
  rt->SetAnchors(s.anchorMin, s.anchorMax);
  rt->SetPivot(s.pivot);
  rt->SetSizeDelta(s.size);
  rt->SetAnchoredPosition(s.position);
  return rt;
}

class UiFixture : public ::testing::Test {
 protected:
  // Needs SetUp to have run, as canvas is null before that. It does not lay out; the caller runs
  // canvas->Layout() when it needs the new sizes.
  void SetScreen(int w, int h, float match = 0.5f) {
    Screen::SetSize(w, h);
    canvas->MatchWidthOrHeight = match;
  }
  void SetUp() override {
    // Screen is static, so the size is set again for each test in case an earlier one changed it.
    Screen::SetSize(1080, 1920);
    root = engine.CreateNode("Canvas");
    root->AddComponent<RectTransform>();
    canvas = root->AddComponent<Canvas>();
    raycaster = root->AddComponent<GraphicRaycaster>();
  }
  Image* AddImage(Node* parent, const char* name, const RectSpec& s) {
    return AddRect(engine, parent, name, s)->GetNode().AddComponent<Image>();
  }

  Engine engine;
  Node* root = nullptr;
  Canvas* canvas = nullptr;
  GraphicRaycaster* raycaster = nullptr;
};

inline void ExpectRect(const UiRect& r, const UiRect& e, const char* what) {
  // Adds the case's name to a failure of the four checks below.
  SCOPED_TRACE(what);
  EXPECT_NEAR(r.x, e.x, 0.01f);
  EXPECT_NEAR(r.y, e.y, 0.01f);
  EXPECT_NEAR(r.width, e.width, 0.01f);
  EXPECT_NEAR(r.height, e.height, 0.01f);
}

}  // namespace zarn::test
