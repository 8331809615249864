/*
 * Reuses node instances instead of creating and destroying them, with one bin per template name.
 * Awake registers the pool for the engine and fills the bins; parked instances wait inactive under
 * a root node. Spawn takes a parked instance or creates one, places it and activates it. Despawn
 * finds the bin by the node's name, so a pooled node must keep the name its bin is listed under.
 */
#include "engine/pool/object_pool.h"

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/log/log.h"

namespace zarn {
namespace {
// The engine's pool: the last one woken that is still alive.
struct EnginePool {
  Ref<ObjectPool> pool;
};
// Scene data asking for more is a typo, not a plan; it would stall the load for minutes.
constexpr int kMaxPrewarm = 20000;
}  // namespace

ZARN_REGISTER_COMPONENT(ObjectPool);

ObjectPool::~ObjectPool() = default;

void ObjectPool::VisitFields(FieldVisitor& v) {
  Visit(v, "RootName", RootName);
  Visit(v, "Bins", Bins);
}

ObjectPool* ObjectPool::Instance() {
  Engine* engine = Engine::Current();
  const EnginePool* slot = engine ? engine->FindState<EnginePool>() : nullptr;
  return slot ? slot->pool.Get() : nullptr;
}

void ObjectPool::Awake() {
  Engine::Get().State<EnginePool>().pool = Ref<ObjectPool>(this);
  EnsureRoot();
  for (size_t i = 0; i < Bins.size(); ++i) {
    if (!Bins[i].Template) {
      Log::Error("ObjectPool", "bin " + std::to_string(i) + " of '" + GetNode().Name() + "' has no template");
      continue;
    }
    int prewarm = Bins[i].Prewarm;
    if (prewarm > kMaxPrewarm) {
      Log::Error("ObjectPool", "bin '" + Bins[i].Template->Name() + "' asks for " + std::to_string(prewarm) +
                                   " instances; making " + std::to_string(kMaxPrewarm));
      prewarm = kMaxPrewarm;
    }
    AddBin(Bins[i].Template, prewarm);
  }
}

void ObjectPool::OnDestroy() {
  // A pool woken later may have taken the slot, so only the current holder clears it.
  if (EnginePool* slot = Engine::Get().FindState<EnginePool>(); slot && slot->pool == this)
    slot->pool.Reset();
}

Node* ObjectPool::EnsureRoot() {
  if (Node* r = _root.Get()) return r;
  // A node already present under that name is adopted, so no second root is made.
  Node* existing = GetNode().Find(RootName);
  _root = existing ? existing : Engine::Get().CreateNode(RootName, &GetNode());
  return _root.Get();
}

ObjectPool::Bin* ObjectPool::FindBin(std::string_view name) {
  auto it = _byName.find(name);
  return it == _byName.end() ? nullptr : it->second;
}

const ObjectPool::Bin* ObjectPool::FindBin(std::string_view name) const {
  auto it = _byName.find(name);
  return it == _byName.end() ? nullptr : it->second;
}

ObjectPool::Bin* ObjectPool::AddBin(std::shared_ptr<zarn::Template> t, int prewarm) {
  if (!t) return nullptr;
  // A template whose name is taken does not replace the first; its prewarm count goes to the
  // existing bin. Two entries of one name asking for 10 and 5 park 15 instances of the first
  // template.
  Bin* bin = FindBin(t->Name());
  if (!bin) {
    auto owned = std::make_unique<Bin>();
    owned->_template = std::move(t);
    owned->_pool = this;
    bin = owned.get();
    // Bins are held by pointer, so the addresses in _byName stay valid as _bins grows.
    _bins.push_back(std::move(owned));
    _byName.emplace(bin->Name(), bin);
  }
  if (prewarm > 0) Prewarm(*bin, prewarm);
  return bin;
}

Node* ObjectPool::Create(Bin& bin) {
  Node* n = Instantiate(*bin._template, EnsureRoot(), false);
  if (!n) return nullptr;
  ++bin._created;
  // Room for every instance this bin made, so pushing one back never allocates.
  if (bin._parked.capacity() < bin._created) bin._parked.reserve(bin._created * 2);
  return n;
}

void ObjectPool::Prewarm(Bin& bin, int count) {
  for (int i = 0; i < count; ++i) {
    Node* n = Create(bin);
    if (!n) return;
    // Awake and OnEnable have run; parked instances wait inactive.
    n->SetActive(false);
    bin._parked.emplace_back(n);
  }
}

bool ObjectPool::Bin::Despawn(Node* node) {
  if (!node || node->IsDestroyed()) return false;
  // Inactive and under the root means already parked. Parking a node twice would let two Spawn
  // calls hand out the same one.
  if (!node->ActiveSelf() && node->Parent() == _pool->_root.Get()) return false;
  node->SetActive(false);
  _parked.emplace_back(node);
  return true;
}

Node* ObjectPool::Spawn(std::string_view name, Vec3 position, Quat rotation, Node* parent) {
  Bin* bin = FindBin(name);
  if (!bin) {
    Log::Error("ObjectPool", "no bin named '" + std::string(name) + "'");
    return nullptr;
  }
  Node* n = nullptr;
  while (!bin->_parked.empty() && !n) {
    Node* candidate = bin->_parked.back().Get();
    bin->_parked.pop_back();
    // Someone may have destroyed a parked instance; it is simply forgotten.
    if (candidate && !candidate->IsDestroyed()) n = candidate;
  }
  if (!n) {
    n = Create(*bin);
    if (!n) return nullptr;
    // A new instance is switched off to match a parked one, so both are parented and placed while
    // inactive and OnEnable sees the final pose.
    n->SetActive(false);
  }
  n->SetParent(parent, false);
  n->SetPositionAndRotation(position, rotation);
  n->SetActive(true);
  return n;
}

void ObjectPool::Despawn(Node* node) {
  if (!node || node->IsDestroyed()) return;
  Bin* bin = FindBin(node->Name());
  if (!bin) {
    Engine::Get().Destroy(node);
    return;
  }
  if (!bin->Despawn(node)) return;
  // Must follow the bin's check: an inactive node moved under the root first would look parked
  // already and be refused.
  node->SetParent(EnsureRoot(), true);
}

}  // namespace zarn
