/*
 * Culls spheres against a camera frustum, turns one view's submitted draws into ordered instanced
 * batches, and tracks enabled renderers. A collector is Reset with the view, filled through Add,
 * then read out by Build. Add sends transparent items to a key list and the others to hashed
 * slots; Build lays out the slots first, appends the sorted keys, and merges neighbours. Items,
 * instances, slot numbers and depths are parallel arrays sharing one submission index.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/core/node.h"
#include "engine/render/swap_list.h"

namespace zarn {
namespace {
std::vector<Renderer*>& List() { return detail::EngineListOf<Renderer>(); }

Vec4 Row(const Mat4& m, int r) { return {m.m[0][r], m.m[1][r], m.m[2][r], m.m[3][r]}; }
Vec4 Add(Vec4 a, Vec4 b, float s) { return {a.x + b.x * s, a.y + b.y * s, a.z + b.z * s, a.w + b.w * s}; }
}  // namespace

Frustum Frustum::FromMatrix(const Mat4& vp) {
  Frustum f;
  Vec4 r0 = Row(vp, 0), r1 = Row(vp, 1), r2 = Row(vp, 2), r3 = Row(vp, 3);
  // Clip space keeps -w <= x <= w, so row 3 plus or minus row 0 gives the left and right planes;
  // rows 1 and 2 give the other four.
  Vec4 p[6] = {Add(r3, r0, 1),  Add(r3, r0, -1), Add(r3, r1, 1),
               Add(r3, r1, -1), Add(r3, r2, 1),  Add(r3, r2, -1)};
  for (int i = 0; i < 6; ++i) {
    float len = std::sqrt(p[i].x * p[i].x + p[i].y * p[i].y + p[i].z * p[i].z);
    // Unit normals make the plane distance comparable with a sphere's radius. A zero-length normal
    // is kept as is to avoid dividing by zero.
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
  _items.clear();
  _instances.clear();
  _itemSlot.clear();
  _depth.clear();
  _slots.clear();
  _sortedKeys.clear();
  _late.clear();
  // The table keeps its size between views; -1 marks a free cell.
  std::fill(_table.begin(), _table.end(), -1);
  _sequence = 0;
}

void RenderCollector::Add(const Mesh* mesh, uint32_t subMesh, const Material* material, const Mat4& model,
                          Color tint, const Vec3* sortAt) {
  if (!mesh || !material || subMesh >= mesh->SubMeshes().size()) return;
  // The queue fills the top 16 bits, so it outranks everything below it in the key.
  uint64_t queue = static_cast<uint64_t>(std::clamp(material->Queue(), 0, 0xFFFF)) << 48;
  uint64_t key;
  uint32_t index = static_cast<uint32_t>(_items.size());
  if (material->Queue() >= static_cast<int>(RenderQueue::Overlay)) {
    key = queue | _sequence++;  // overlay draws in submission order
  } else if (material->IsTransparent()) {
    // Back to front: the depth bits are inverted so that farther instances sort first.
    const Vec3 pos = sortAt ? *sortAt : Vec3{model.m[3][0], model.m[3][1], model.m[3][2]};
    float depth = std::max(0.0f, Dot(pos - _view.position, _view.forward));
    // Non-negative floats order like their bit patterns, which is why depth is clamped at 0. Depth
    // 1 is 0x3F800000 and 2 is 0x40000000; inverted, 2 has the smaller key and draws first.
    uint64_t bits = std::bit_cast<uint32_t>(depth);
    key = queue | (static_cast<uint64_t>(~bits & 0xFFFFFFFFu) << 16) | (material->Id() & 0xFFFF);
  } else {
    // Truncated ids may put different meshes or materials in one slot; Build compares the
    // pointers, so they still never share a batch.
    key = queue | (static_cast<uint64_t>(material->Id() & 0xFFFFFF) << 24) |
          (static_cast<uint64_t>(mesh->Id() & 0xFFFFF) << 4) | (subMesh & 0xF);
  }
  if (material->IsTransparent()) {
    _sortedKeys.emplace_back(key, index);
    _itemSlot.push_back(kSorted);
    // Unused placeholder that keeps _depth aligned with _items.
    _depth.push_back(0);
  } else {
    uint32_t slot = FindSlot(key);
    const Vec3 pos{model.m[3][0], model.m[3][1], model.m[3][2]};
    // Decals blend, so among themselves they keep their submission order.
    const float depth = material->IsBlended() ? 0.0f : Dot(pos - _view.position, _view.forward);
    Slot& s = _slots[slot];
    s.nearest = s.count ? std::min(s.nearest, depth) : depth;
    ++s.count;
    _itemSlot.push_back(slot);
    _depth.push_back(depth);
  }
  _items.push_back({mesh, material, subMesh});
  InstanceData& inst = _instances.emplace_back();
  std::memcpy(inst.model, model.Data(), sizeof(inst.model));
  inst.color = tint;
}

uint32_t RenderCollector::FindSlot(uint64_t key) {
  // At most half the cells are used, so probing always reaches a free one. With 64 cells, the 33rd
  // slot grows the table to 128; sizes stay powers of two for the mask.
  if (_table.size() < 2 * (_slots.size() + 1)) {
    _table.assign(std::max<size_t>(64, _table.size() * 2), -1);
    size_t mask = _table.size() - 1;
    for (size_t i = 0; i < _slots.size(); ++i) {
      size_t h = (_slots[i].key * 0x9E3779B97F4A7C15ull >> 32) & mask;
      while (_table[h] >= 0) h = (h + 1) & mask;
      _table[h] = static_cast<int32_t>(i);
    }
  }
  size_t mask = _table.size() - 1;
  size_t h = (key * 0x9E3779B97F4A7C15ull >> 32) & mask;
  while (_table[h] >= 0) {
    if (_slots[_table[h]].key == key) return static_cast<uint32_t>(_table[h]);
    h = (h + 1) & mask;
  }
  _table[h] = static_cast<int32_t>(_slots.size());
  _slots.push_back({key, 0, 0, 0});
  return static_cast<uint32_t>(_slots.size() - 1);
}

void RenderCollector::Build(std::vector<InstanceData>& sorted, std::vector<DrawBatch>& batches) {
  // Opaque slots front to back within their queue (by their nearest instance), each slot's items
  // front to back too, so the depth test rejects what lies behind before it is shaded; the batches
  // stay one per slot. Decals (all at depth 0 here) keep their order. Then the sorted transparent
  // and overlay draws.
  _slotOrder.resize(_slots.size());
  for (uint32_t i = 0; i < _slotOrder.size(); ++i) _slotOrder[i] = i;
  std::sort(_slotOrder.begin(), _slotOrder.end(), [&](uint32_t a, uint32_t b) {
    const Slot &x = _slots[a], &y = _slots[b];
    const uint64_t qx = x.key >> 48, qy = y.key >> 48;
    if (qx != qy) return qx < qy;
    if (x.nearest != y.nearest) return x.nearest < y.nearest;
    return x.key < y.key;
  });
  uint32_t offset = 0;
  for (uint32_t s : _slotOrder) {
    _slots[s].offset = offset;
    offset += _slots[s].count;
  }
  _order.resize(_items.size());
  // Each slot's offset serves as a write cursor and finishes at the slot's end, hence offset -
  // count below. Counts 2 and 3 start at 0 and 2 and finish at 2 and 5.
  for (uint32_t i = 0; i < _itemSlot.size(); ++i)
    if (_itemSlot[i] != kSorted) _order[_slots[_itemSlot[i]].offset++] = i;
  for (const Slot& s : _slots)
    std::sort(_order.begin() + (s.offset - s.count), _order.begin() + s.offset, [&](uint32_t a, uint32_t b) {
      return _depth[a] < _depth[b] || (_depth[a] == _depth[b] && a < b);
    });
  // Equal keys fall back to the item index, which preserves submission order.
  std::sort(_sortedKeys.begin(), _sortedKeys.end());
  for (auto& [key, index] : _sortedKeys) _order[offset++] = index;

  sorted.clear();
  batches.clear();
  for (uint32_t index : _order) {
    const Item& it = _items[index];
    if (!batches.empty()) {
      DrawBatch& last = batches.back();
      // Only neighbours merge, so draw order survives: A A B A becomes three batches starting at
      // instances 0, 2 and 3.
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

void Renderer::OnEnable() { detail::SwapListAdd(List(), _list, this, _listIndex); }

void Renderer::OnDisable() {
  // The last renderer moves into the gap and its index is updated, so removal can change the
  // list's order.
  detail::SwapListRemove(_list, _listIndex, [](Renderer* r) -> int& { return r->_listIndex; });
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
    // Must follow SetSharedMaterial, which clears this flag; otherwise every call would clone
    // again.
    _ownsInstance = true;
  }
  return _materials[0];
}

}  // namespace zarn
