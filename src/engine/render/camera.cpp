/*
 * Keeps the list of enabled cameras and converts between world space and screen pixels. Enabling
 * adds a camera to the list, disabling or destroying takes it out, and Main and All read that
 * list. The projection and the screen rays share one vertical field of view and the aspect taken
 * from Screen.
 */
#include "engine/render/camera.h"

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/render/screen.h"
#include "engine/render/swap_list.h"

namespace zarn {
namespace {
std::vector<Camera*>& List() { return detail::EngineListOf<Camera>(); }
}  // namespace

ZARN_REGISTER_COMPONENT(Camera);

Camera::~Camera() { OnDisable(); }
void Camera::OnEnable() { detail::SwapListAdd(List(), _list, this, _listIndex); }
void Camera::OnDisable() {
  detail::SwapListRemove(_list, _listIndex, [](Camera* c) -> int& { return c->_listIndex; });
}
const std::vector<Camera*>& Camera::All() { return List(); }

Camera* Camera::Main() {
  Camera* first = nullptr;
  for (Camera* c : List()) {
    if (c->GetNode().CompareTag("MainCamera")) return c;
    if (!first) first = c;
  }
  return first;
}

void Camera::VisitFields(FieldVisitor& v) {
  Visit(v, "FieldOfView", _fieldOfView);
  Visit(v, "NearClipPlane", _near);
  Visit(v, "FarClipPlane", _far);
  Visit(v, "BackgroundColor", _backgroundColor);
  Visit(v, "FogStart", _fogStart);
  Visit(v, "FogEnd", _fogEnd);
  Visit(v, "ClearColor", _clearColor);
  Visit(v, "Depth", _depth);
  Visit(v, "CullingMask", _cullingMask);
  // Values read in bypass the setters, so they pass through them here: a stored field of view of
  // 200 becomes 179.
  if (v.Reading()) {
    SetFieldOfView(_fieldOfView);
    SetClipPlanes(_near, _far);
  }
}

void Camera::SetClipPlanes(float nearZ, float farZ) {
  // Near is settled first because far's lower bound builds on it: SetClipPlanes(0, 0) gives 0.001
  // and 0.011.
  _near = std::max(nearZ, 0.001f);
  _far = std::max(farZ, _near + 0.01f);
}

float Camera::Aspect() const {
  return static_cast<float>(Screen::Width()) / static_cast<float>(Screen::Height());
}

Mat4 Camera::ViewMatrix() const {
  // Inverse of the node's rotation and position; scale does not belong in a view.
  Quat inv = GetNode().Rotation().Inverse();
  Vec3 t = inv * -GetNode().Position();
  return Mat4::TRS(t, inv, Vec3::One());
}

Mat4 Camera::ProjectionMatrix() const { return Mat4::Perspective(_fieldOfView, Aspect(), _near, _far); }

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  Vec4 clip = ViewProjection() * Vec4{world.x, world.y, world.z, 1};
  float w = clip.w != 0 ? clip.w : 1e-6f;
  return {(clip.x / w * 0.5f + 0.5f) * Screen::Width(), (clip.y / w * 0.5f + 0.5f) * Screen::Height(),
          clip.w};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
  Ray r = ScreenPointToRay({screen.x, screen.y});
  // The z is depth along the view, not along the ray: a depth of 10 on a ray 60 degrees off axis
  // lies 20 along it.
  float cosine = Dot(r.direction, GetNode().Forward());
  return r.GetPoint(cosine > 1e-6f ? screen.z / cosine : screen.z);
}

Ray Camera::ScreenPointToRay(Vec2 screen) const {
  float nx = screen.x / Screen::Width() * 2 - 1, ny = screen.y / Screen::Height() * 2 - 1;
  float tanHalf = std::tan(_fieldOfView * kDeg2Rad * 0.5f);
  Vec3 local{nx * tanHalf * Aspect(), ny * tanHalf, 1};
  return {GetNode().Position(), (GetNode().Rotation() * local).Normalized()};
}

}  // namespace zarn
