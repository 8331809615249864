// Camera: a perspective view from its node's pose, looking along the node's +Z. Cameras render in
// order of Depth (lower first); the main camera is the enabled one tagged "MainCamera", or else the
// first enabled camera. CullingMask selects node layers (bit n for layer n).
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace zarn {

struct Ray {
  Vec3 origin;
  Vec3 direction;  // unit length
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
  ZARN_COMPONENT(Camera)
 public:
  ~Camera() override;
  void OnEnable() override;
  void OnDisable() override;
  void VisitFields(FieldVisitor& v) override;

  static Camera* Main();
  static const std::vector<Camera*>& All();

  float FieldOfView() const { return _fieldOfView; }  ///< vertical, degrees
  void SetFieldOfView(float degrees) { _fieldOfView = std::clamp(degrees, 1.0f, 179.0f); }
  float NearClipPlane() const { return _near; }
  float FarClipPlane() const { return _far; }
  void SetClipPlanes(float nearZ, float farZ);
  Color BackgroundColor() const { return _backgroundColor; }
  void SetBackgroundColor(Color c) { _backgroundColor = c; }
  /// Distance fog toward the background colour between these distances; off when end <= start.
  float FogStart() const { return _fogStart; }
  float FogEnd() const { return _fogEnd; }
  void SetFog(float start, float end) {
    _fogStart = start;
    _fogEnd = end;
  }
  /// False: keeps what earlier cameras drew (only depth is cleared).
  bool ClearsColor() const { return _clearColor; }
  void SetClearsColor(bool clear) { _clearColor = clear; }
  int Depth() const { return _depth; }
  void SetDepth(int depth) { _depth = depth; }
  uint32_t CullingMask() const { return static_cast<uint32_t>(_cullingMask); }
  void SetCullingMask(uint32_t mask) { _cullingMask = static_cast<int>(mask); }

  /// Aspect of the screen (width / height).
  float Aspect() const;
  Mat4 ViewMatrix() const;
  Mat4 ProjectionMatrix() const;
  Mat4 ViewProjection() const { return ProjectionMatrix() * ViewMatrix(); }
  /// Screen pixels (origin bottom-left) and z = distance along the view direction.
  Vec3 WorldToScreenPoint(Vec3 world) const;
  /// The ray from the camera through a screen point in pixels.
  Ray ScreenPointToRay(Vec2 screen) const;
  /// The world point at screen (x, y) and view distance z.
  Vec3 ScreenToWorldPoint(Vec3 screen) const;

 private:
  float _fieldOfView = 60;
  float _near = 0.3f;
  float _far = 1000;
  Color _backgroundColor{0.19f, 0.30f, 0.47f, 1};
  float _fogStart = 0, _fogEnd = 0;
  bool _clearColor = true;
  int _depth = 0;
  int _cullingMask = -1;
  int _listIndex = -1;
  std::vector<Camera*>* _list = nullptr;  // the engine's camera list, which outlives its cameras
};

}  // namespace zarn
