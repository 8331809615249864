#include "engine/render/renderer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/core/node.h"

namespace zarn {
namespace {
std::vector<Renderer*>& List() {
  static std::vector<Renderer*> list;
  return list;
}

Vec4 Row(const Mat4& m, int r) { return {m.m[0][r], m.m[1][r], m.m[2][r], m.m[3][r]}; }
Vec4 Add(Vec4 a, Vec4 b, float s) { return {a.x + b.x * s, a.y + b.y * s, a.z + b.z * s, a.w + b.w * s}; }
}  // namespace

Frustum Frustum::FromMatrix(const Mat4& vp) {
  Frustum f;
  Vec4 r0 = Row(vp, 0), r1 = Row(vp, 1), r2 = Row(vp, 2), r3 = Row(vp, 3);
  Vec4 p[6] = {Add(r3, r0, 1),  Add(r3, r0, -1), Add(r3, r1, 1),
               Add(r3, r1, -1), Add(r3, r2, 1),  Add(r3, r2, -1)};
  for (int i = 0; i < 6; ++i) {
    float len = std::sqrt(p[i].x * p[i].x + p[i].y * p[i].y + p[i].z * p[i].z);
    f.planes[i] = len > 0 ? Vec4{p[i].x / len, p[i].y / len, p[i].z / len, p[i].w / len} : p[i];
  }
  return f;
}

bool Frustum::IntersectsSphere(Vec3 c, float radius) const {
  for (const Vec4& p : planes)
    if (p.x * c.x + p.y * c.y + p.z * c.z + p.w < -radius) return false;
  return true;
}

void RenderCollector::Reset(const CameraView& view) {
  _view = view;
  _keys.clear();
  _items.clear();
  _instances.clear();
  _sequence = 0;
}

void RenderCollector::Add(const Mesh* mesh, uint32_t subMesh, const Material* material, const Mat4& model,
                          Color tint) {
  if (!mesh || !material || subMesh >= mesh->SubMeshes().size()) return;
  uint64_t queue = static_cast<uint64_t>(std::clamp(material->Queue(), 0, 0xFFFF)) << 48;
  uint64_t key;
  if (material->Queue() >= static_cast<int>(RenderQueue::Overlay)) {
    key = queue | _sequence++;  // overlay draws in submission order
  } else if (material->IsTransparent()) {
    // Back to front: the depth bits are inverted so that farther instances sort first.
    Vec3 pos{model.m[3][0], model.m[3][1], model.m[3][2]};
    float depth = std::max(0.0f, Dot(pos - _view.position, _view.forward));
    uint64_t bits = std::bit_cast<uint32_t>(depth);
    key = queue | (static_cast<uint64_t>(~bits & 0xFFFFFFFFu) << 16) | (material->Id() & 0xFFFF);
  } else {
    key = queue | (static_cast<uint64_t>(material->Id() & 0xFFFFFF) << 24) |
          (static_cast<uint64_t>(mesh->Id() & 0xFFFFF) << 4) | (subMesh & 0xF);
  }
  _keys.emplace_back(key, static_cast<uint32_t>(_items.size()));
  _items.push_back({mesh, material, subMesh});
  InstanceData& inst = _instances.emplace_back();
  std::memcpy(inst.model, model.Data(), sizeof(inst.model));
  inst.color = tint;
}

void RenderCollector::Build(std::vector<InstanceData>& sorted, std::vector<DrawBatch>& batches) {
  std::sort(_keys.begin(), _keys.end());
  sorted.clear();
  batches.clear();
  for (auto& [key, index] : _keys) {
    const Item& it = _items[index];
    if (!batches.empty()) {
      DrawBatch& last = batches.back();
      if (last.mesh == it.mesh && last.material == it.material && last.subMesh == it.subMesh) {
        ++last.instanceCount;
        sorted.push_back(_instances[index]);
        continue;
      }
    }
    batches.push_back({it.mesh, it.subMesh, it.material, static_cast<uint32_t>(sorted.size()), 1});
    sorted.push_back(_instances[index]);
  }
}

Renderer::~Renderer() {
  if (_listIndex >= 0) OnDisable();
}

void Renderer::OnEnable() {
  if (_listIndex >= 0) return;
  _listIndex = static_cast<int>(List().size());
  List().push_back(this);
}

void Renderer::OnDisable() {
  if (_listIndex < 0) return;
  auto& list = List();
  Renderer* moved = list.back();
  list[_listIndex] = moved;
  moved->_listIndex = _listIndex;
  list.pop_back();
  _listIndex = -1;
}

const std::vector<Renderer*>& Renderer::All() { return List(); }

const std::shared_ptr<Material>& Renderer::GetSharedMaterial() const {
  return _materials.empty() || !_materials[0] ? Material::Default() : _materials[0];
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
  if (_materials.empty()) _materials.resize(1);
  _materials[0] = std::move(m);
  _ownsInstance = false;
}

const std::shared_ptr<Material>& Renderer::GetMaterial() {
  if (!_ownsInstance) {
    auto copy = GetSharedMaterial()->Clone();
    SetSharedMaterial(std::move(copy));
    _ownsInstance = true;
  }
  return _materials[0];
}

}  // namespace zarn
