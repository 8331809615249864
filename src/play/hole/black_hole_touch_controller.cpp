/*
 * Steers the hole by dragging: pointer movement in pixels becomes a move in world units, which is
 * limited and then applied to the node. Init must run first, as it finds the node and the
 * raycaster and enables touch.
 */
#include "play/hole/black_hole_touch_controller.h"

#include "engine/core/component_registry.h"
#include "engine/input/input.h"
#include "engine/render/screen.h"
#include "play/hole/ui_raycaster.h"
#include "play/play_host.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(BlackHoleTouchController);

void BlackHoleTouchController::VisitFields(FieldVisitor& v) {
  Visit(v, "Sensitivity", Sensitivity);
  Visit(v, "ForwardSensitivity", ForwardSensitivity);
  Visit(v, "MaxX", MaxX);
  Visit(v, "MinZ", MinZ);
  Visit(v, "MaxZ", MaxZ);
  Visit(v, "EditorInputActive", EditorInputActive);
}

void BlackHoleTouchController::Init() {
  _t = &GetNode();
  _raycaster = GetNode().GetComponent<UIRaycaster>();
  if (_raycaster) _raycaster->Init();
  _touchEnabled = true;
}

void BlackHoleTouchController::Update() {
  if (_touchEnabled && !ExternalDrive) UpdateMobile();
}

bool BlackHoleTouchController::BlockedByUi(int fingerId, Vec2 position) const {
  // Both tests must pass, so UI without the blocking tag lets the drag through, as does having no
  // raycaster.
  return _raycaster && _raycaster->IsPointerOverUi(fingerId) &&
         _raycaster->IsMouseOnTag(UIPreventTag, {position.x, position.y, 0});
}

void BlackHoleTouchController::UpdateMobile() {
  if (Input::TouchCount() == 0) return;
  Touch touch = Input::GetTouch(0);
  if (BlockedByUi(touch.fingerId, touch.position)) return;
  // The first frame of a touch only reports it to the host; movement starts with the next phase.
  if (touch.phase == TouchPhase::Began) {
    if (IPlayHost* host = IPlayHost::Current()) host->OnTouchDown();
    return;
  }
  MoveBy(touch.deltaPosition);
}

void BlackHoleTouchController::UpdateEditor(Vec3 mousePos, bool isMouseDown, bool isMouse) {
  if (EditorInputActive && BlockedByUi(-1, {mousePos.x, mousePos.y})) return;
  if (isMouseDown) {
    // Keeps the press position, so the first dragged frame is measured from there.
    LastInput = mousePos;
    if (IPlayHost* host = IPlayHost::Current()) host->OnTouchDown();
    return;
  }
  if (!isMouse) return;
  Vec3 d = mousePos - LastInput;
  MoveBy({d.x, d.y});
  LastInput = mousePos;
}

void BlackHoleTouchController::MoveBy(Vec2 screenDelta) {
  float height = static_cast<float>(Screen::Height());
  if (height <= 0 || !_t) return;
  const Vec2 units = UnitsPerScreenHeight();
  // Both axes divide by the height, which keeps the feel equal across resolutions: at 5 units per
  // height, 200 px on a 1000 px high screen is 1 unit.
  const Vec2 m{screenDelta.x * units.x / height, screenDelta.y * units.y / height};
  Vec3 delta = ClampMove({m.x, 0, m.y});
  _t->SetPosition(_t->Position() + _t->Rotation() * delta);  // in the hole's own axes
}

Vec3 BlackHoleTouchController::ClampMove(Vec3 delta) const {
  Vec3 p = _t ? _t->Position() : GetNode().Position();
  float ballZ = IPlayHost::Current() ? IPlayHost::Current()->BallZ() : 0;
  // A step that would cross a limit is dropped for that axis, not shortened: with MaxX 1, a step
  // of 0.2 from 0.9 leaves x at 0.9. The other axis still moves, so the hole slides along the
  // edge.
  if (p.x + delta.x < -MaxX || p.x + delta.x > MaxX) delta.x = 0;
  // The z limits are relative to the ball, so the allowed strip travels with it.
  if (p.z + delta.z > ballZ + MaxZ || p.z + delta.z < ballZ + MinZ) delta.z = 0;
  return delta;
}

}  // namespace zarn
