// Turns a one-finger drag into a movement of the hole on the ground plane. The level runtime carries
// the hole forward with the ball; this only adds the player's offsets, within ±MaxX and a Z window
// [ball + MinZ, ball + MaxZ]. A component that would leave the window is dropped whole for that
// frame. One full screen height of finger travel moves the hole by Sensitivity world units sideways
// and by ForwardSensitivity forward and back (the camera foreshortens the ground along the track, so
// it takes more to follow the finger there).
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace zarn {

class UIRaycaster;

class BlackHoleTouchController : public Component {
  ZARN_COMPONENT(BlackHoleTouchController)
 public:
  static constexpr const char* UIPreventTag = "UiPrevent";

  float Sensitivity = 1.6f;
  float ForwardSensitivity = 0;  ///< 0: the same as Sensitivity
  float MaxX = 0.45f;
  float MinZ = -0.3f;
  float MaxZ = 2.3f;
  Vec3 LastInput;
  bool EditorInputActive = true;
  /// The gameplay recorder steers through UpdateEditor at each physics step; touches are not read.
  bool ExternalDrive = false;

  void VisitFields(FieldVisitor& v) override;
  void Init();
  void Update() override;
  void UpdateMobile();
  void UpdateEditor(Vec3 mousePos, bool isMouseDown, bool isMouse);
  Vec3 ClampMove(Vec3 delta) const;
  /// World units per screen height of finger travel: x sideways, y forward.
  Vec2 UnitsPerScreenHeight() const {
    return {Sensitivity, ForwardSensitivity > 0 ? ForwardSensitivity : Sensitivity};
  }
  bool TouchEnabled() const { return _touchEnabled; }

 private:
  bool BlockedByUi(int fingerId, Vec2 position) const;
  void MoveBy(Vec2 screenDelta);

  Node* _t = nullptr;                 // raw: its own node, which owns this component
  UIRaycaster* _raycaster = nullptr;  // raw: a sibling; they go with the hole's node
  bool _touchEnabled = false;
};

}  // namespace zarn
