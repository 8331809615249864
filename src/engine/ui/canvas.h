// Canvas: the root of a UI tree drawn over the scene. It is laid out in canvas units: the reference
// resolution (1080x1920 portrait by default) scaled to the screen, matching width, height or a
// blend of both (in log space, so a screen twice as wide and half as tall scales by 1 at 0.5).
// Children draw in sibling order, parents before children; canvases draw by SortingOrder.
// CanvasGroup: alpha, interactable and raycast blocking for a node and everything under it.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace zarn {

class Node;
class RectTransform;

class Canvas : public Component {
  ZARN_COMPONENT(Canvas)
 public:
  Vec2 ReferenceResolution{1080, 1920};
  float MatchWidthOrHeight = 0;  ///< 0: match width (portrait phones of any height), 1: match height
  /// Canvas units of height the layout needs; a wider, lower screen (a tablet or a browser in
  /// landscape) scales down to give them. 0: no minimum.
  float MinHeight = 0;
  int SortingOrder = 0;

  /// Screen pixels per canvas unit for the current screen.
  float ScaleFactor() const;
  /// Size of the canvas in canvas units (the screen divided by the scale factor).
  Vec2 Size() const;
  /// Places the canvas on the screen and lays out every active node under it.
  void Layout();
  /// Layout() unless it already ran in this engine frame (raycasts; drawing always lays out).
  void EnsureLayout();

  ~Canvas() override;
  void OnEnable() override;
  void OnDisable() override;
  void VisitFields(FieldVisitor& v) override;

  /// Enabled canvases, in SortingOrder (stable for equal orders).
  static const std::vector<Canvas*>& All();
  /// The canvas a UI node belongs to: its nearest ancestor (or itself) with a Canvas.
  static Canvas* Of(const Node& node);
  /// Scale factor for a screen of w x h pixels (the rule Canvas uses; exposed for tests and tools).
  static float ScaleFor(Vec2 screen, Vec2 reference, float match, float minHeight = 0);

 private:
  void LayoutChildren(Node& node, Vec2 size, Vec2 pivot);
  void Unregister();
  uint64_t _laidOutFrame = ~0ull;
  Vec2 _laidOutScreen;
  std::vector<Canvas*>* _joined = nullptr;  // the engine's canvas list, which outlives its canvases
};

class CanvasGroup : public Component {
  ZARN_COMPONENT(CanvasGroup)
 public:
  float Alpha = 1;
  bool Interactable = true;
  bool BlocksRaycasts = true;
  bool IgnoreParentGroups = false;

  void VisitFields(FieldVisitor& v) override;

  struct State {
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
  };
  /// What the groups on `node` and its ancestors add up to (alphas multiply, flags AND).
  static State Effective(const Node& node);
  /// `parent` combined with the enabled groups on `node` itself (for walks from the root down).
  static State Combine(State parent, const Node& node);
  /// `parent` combined with one group (null: unchanged).
  static State Combine(State parent, const CanvasGroup* group);
};

}  // namespace zarn
