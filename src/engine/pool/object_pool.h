// The object pool: bins of parked instances by template name, a root node that holds the parked
// (inactive) instances, spawn at a pose and despawn. Objects spawned by the pool carry their
// template's name, which is how Despawn finds their bin; a node whose name has no bin is destroyed
// instead. Spawning from a bin that still holds instances allocates nothing; an empty bin
// instantiates a new one. One pool per scene; Instance() is the current one.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assets/template.h"
#include "engine/core/component.h"
#include "engine/core/node.h"

namespace zarn {

/// A bin as scene data: the template (a resource path in JSON) and how many to make up front.
struct PoolBinConfig {
  std::shared_ptr<zarn::Template> Template;
  int Prewarm = 0;
  void VisitFields(FieldVisitor& v) {
    Visit(v, "Template", Template);
    Visit(v, "Prewarm", Prewarm);
  }
};

class ObjectPool : public Component {
  ZARN_COMPONENT(ObjectPool)
 public:
  /// Name of the root node that parks despawned instances.
  std::string RootName = "PoolRoot";
  std::vector<PoolBinConfig> Bins;

  /// Instances of one template.
  class Bin {
   public:
    const std::string& Name() const { return _template->Name(); }
    const zarn::Template& GetTemplate() const { return *_template; }
    /// Parked instances ready to spawn.
    size_t Available() const { return _parked.size(); }
    /// Instances this bin has made.
    size_t Created() const { return _created; }
    /// The standard despawn: deactivates `node` and pushes it back (it stays where it is in the
    /// tree). False when it is already parked.
    bool Despawn(Node* node);

   private:
    friend class ObjectPool;
    std::shared_ptr<zarn::Template> _template;
    std::vector<Ref<Node>> _parked;
    size_t _created = 0;
    ObjectPool* _pool = nullptr;  // raw: the pool owns its bins
  };

  ~ObjectPool() override;
  void VisitFields(FieldVisitor& v) override;
  void Awake() override;
  void OnDestroy() override;

  /// The pool of the scene (the last one awoken, until it is destroyed).
  static ObjectPool* Instance();

  /// An active instance of the bin `name` at a world pose, under `parent` (nullptr: a root of the
  /// pool's scene). nullptr (logged) when there is no such bin.
  Node* Spawn(std::string_view name, Vec3 position, Quat rotation, Node* parent = nullptr);
  /// Deactivates `node`, parks it under the root and pushes it back on its bin; a node whose name
  /// has no bin is destroyed.
  void Despawn(Node* node);
  bool HasBin(std::string_view name) const { return FindBin(name) != nullptr; }
  Bin* FindBin(std::string_view name);
  const Bin* FindBin(std::string_view name) const;
  /// Adds a bin for `t` (named after it) and makes `prewarm` instances; an existing bin of that name
  /// is kept and warmed further.
  Bin* AddBin(std::shared_ptr<zarn::Template> t, int prewarm = 0);
  /// Makes `count` more parked instances.
  void Prewarm(Bin& bin, int count);
  Node* Root() const { return _root.Get(); }
  size_t BinCount() const { return _bins.size(); }

 private:
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  Node* EnsureRoot();
  Node* Create(Bin& bin);

  Ref<Node> _root;
  std::vector<std::unique_ptr<Bin>> _bins;
  std::unordered_map<std::string, Bin*, NameHash, std::equal_to<>> _byName;
};

}  // namespace zarn
