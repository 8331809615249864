// Renderer: the base of every component that draws (mesh, sprite, particles). An enabled renderer on
// an active node is on the render system's list; each frame the system asks it, per camera, to add
// its instances to a RenderCollector. Materials are shared: GetSharedMaterial returns the asset that
// other renderers hold too; GetMaterial gives this renderer its own copy on first use (named
// "<name> (Instance)"), so changing it changes only this renderer.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_device.h"

namespace zarn {

class Camera;
class Renderer;

/// Planes of a camera's view volume for culling; a point p is inside when Dot(n, p) + d >= 0 for all.
struct Frustum {
  Vec4 planes[6];
  static Frustum FromMatrix(const Mat4& viewProjection);
  bool IntersectsSphere(Vec3 center, float radius) const;
};

struct CameraView {
  const Camera* camera = nullptr;
  Vec3 position;
  Vec3 forward;
  Quat rotation;
  Frustum frustum;
};

/// Gathers one view's draws: everything is sorted and merged into instanced batches afterwards.
class RenderCollector {
 public:
  void Reset(const CameraView& view);
  /// One instance of `mesh`'s sub-mesh drawn with `material`. A transparent instance sorts by its
  /// own position unless `sortAt` gives another: instances that share one, with the same mesh and
  /// material, stay in the order they were added and draw as one batch (a particle system's).
  void Add(const Mesh* mesh, uint32_t subMesh, const Material* material, const Mat4& model,
           Color tint = Color::White(), const Vec3* sortAt = nullptr);
  /// Sorts and merges; fills `sortedInstances` and `batches` (reused buffers, no allocation once warm).
  void Build(std::vector<InstanceData>& sortedInstances, std::vector<DrawBatch>& batches);
  size_t Count() const { return _items.size(); }
  const CameraView& View() const { return _view; }
  /// What item i (in submission order) draws; for passes that derive draws from others (shadows).
  const Mesh* MeshAt(size_t i) const { return _items[i].mesh; }
  const Material* MaterialAt(size_t i) const { return _items[i].material; }
  const float* ModelAt(size_t i) const { return _instances[i].model; }
  /// A renderer that wants CollectLate once every renderer has collected (this view only).
  void AddLatePass(Renderer* r) { _late.push_back(r); }
  const std::vector<Renderer*>& LatePasses() const { return _late; }

 private:
  struct Item {
    const Mesh* mesh;
    const Material* material;
    uint32_t subMesh;
  };
  // Opaque draws group by their exact key (queue, material, mesh): one slot per distinct key, found
  // through a small open-addressing table, then laid out slot by slot, nearest slot first. Only transparent
  // and overlay draws, which order by depth or submission, go through a real sort.
  struct Slot {
    uint64_t key;
    uint32_t count;
    uint32_t offset;
    float nearest;  // view depth of its nearest instance
  };
  uint32_t FindSlot(uint64_t key);
  static constexpr uint32_t kSorted = 0xFFFFFFFFu;

  CameraView _view;
  std::vector<Item> _items;
  std::vector<InstanceData> _instances;
  std::vector<uint32_t> _itemSlot;
  std::vector<float> _depth;  // view depth of each opaque item
  std::vector<Slot> _slots;
  std::vector<int32_t> _table;
  std::vector<uint32_t> _slotOrder;
  std::vector<std::pair<uint64_t, uint32_t>> _sortedKeys;
  std::vector<uint32_t> _order;
  std::vector<Renderer*> _late;
  uint32_t _sequence = 0;
};

class Renderer : public Component {
 public:
  ~Renderer() override;
  void OnEnable() override;
  void OnDisable() override;

  /// Adds this renderer's instances for one camera.
  virtual void Collect(RenderCollector& out, const CameraView& view) = 0;
  /// Called after every renderer collected, when Collect asked for it with AddLatePass.
  virtual void CollectLate(RenderCollector& /*out*/, const CameraView& /*view*/) {}

  const std::shared_ptr<Material>& GetSharedMaterial() const;
  void SetSharedMaterial(std::shared_ptr<Material> m);
  /// This renderer's own copy of its first material, made on first use.
  const std::shared_ptr<Material>& GetMaterial();
  const std::vector<std::shared_ptr<Material>>& SharedMaterials() const { return _materials; }
  void SetSharedMaterials(std::vector<std::shared_ptr<Material>> m) { _materials = std::move(m); }

  static const std::vector<Renderer*>& All();

 protected:
  std::vector<std::shared_ptr<Material>> _materials;

 private:
  int _listIndex = -1;
  std::vector<Renderer*>* _list = nullptr;  // the engine's renderer list, which outlives its renderers
  bool _ownsInstance = false;
};

}  // namespace zarn
