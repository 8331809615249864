/*
 * Records live node trees into a NodeProgram in two passes. The walk first appends the nodes and
 * their registered components in pre-order and notes the index of each by address. Only then does
 * the tape writer visit the components' fields, so a reference to a node later in the tree, or
 * under another root, already finds its index. The `live` list links the passes: its k-th entry is
 * the component behind the program's k-th record.
 */
#include <unordered_map>

#include "engine/assets/node_program.h"
#include "engine/assets/node_program_tape.h"
#include "engine/assets/resources.h"
#include "engine/core/component_registry.h"
#include "engine/log/log.h"

namespace zarn::detail {
namespace {

// Records live components (the visitor reads fields out of them).
class TapeWriter : public FieldVisitor {
 public:
  TapeWriter(NodeProgram& p, const std::unordered_map<const Node*, int32_t>& nodes,
             const std::unordered_map<const Component*, int32_t>& comps)
      : _p(p), _nodes(nodes), _comps(comps) {}
  bool Reading() const override { return false; }
  void Value(const char* n, bool& v) override { Push(_p, TapeKind::Bool, n).b = v; }
  void Value(const char* n, int& v) override { Push(_p, TapeKind::Int, n).i = v; }
  void Value(const char* n, float& v) override { Push(_p, TapeKind::Float, n).f[0] = v; }
  void Value(const char* n, std::string& v) override {
    // The index is read before the append, so it names the slot the string is about to fill.
    Push(_p, TapeKind::String, n).index = static_cast<int32_t>(_p.strings.size());
    _p.strings.push_back(v);
  }
  void Value(const char* n, Vec2& v) override { Set4(Push(_p, TapeKind::Vec2, n), v.x, v.y); }
  void Value(const char* n, Vec3& v) override { Set4(Push(_p, TapeKind::Vec3, n), v.x, v.y, v.z); }
  void Value(const char* n, Vec4& v) override { Set4(Push(_p, TapeKind::Vec4, n), v.x, v.y, v.z, v.w); }
  void Value(const char* n, Quat& v) override { Set4(Push(_p, TapeKind::Quat, n), v.x, v.y, v.z, v.w); }
  void Value(const char* n, Color& v) override { Set4(Push(_p, TapeKind::Color, n), v.r, v.g, v.b, v.a); }
  void NodeRef(const char* n, Ref<Node>& v) override {
    int32_t index = -1;
    if (Node* t = v.Get()) {
      if (auto it = _nodes.find(t); it != _nodes.end()) {
        index = it->second;
      } else {
        _p.externalNodes.emplace_back(t);
        // The size is read after the append, so the first outside target gives -1 - 1 = -2 and the
        // second -3, which leaves -1 free to mean none.
        index = -static_cast<int32_t>(_p.externalNodes.size()) - 1;
      }
    }
    Push(_p, TapeKind::NodeRef, n).index = index;
  }
  void ComponentRef(const char* n, ComponentRefSlot slot) override {
    int32_t index = -1;
    if (Component* c = slot.get(slot.ref)) {
      // A component that the walk skipped as unregistered is not in the map either, so a reference
      // to it is kept as an outside target and copies point at the original.
      if (auto it = _comps.find(c); it != _comps.end()) {
        index = it->second;
      } else {
        _p.externalComponents.emplace_back(c);
        index = -static_cast<int32_t>(_p.externalComponents.size()) - 1;
      }
    }
    Push(_p, TapeKind::ComponentRef, n).index = index;
  }
  // Shares the field's own pointer when the slot can, and otherwise loads the asset again by its
  // path. An asset with neither is recorded as null, but its entry is still pushed so that the
  // tape keeps matching the field declaration.
  void AssetRef(const char* n, AssetSlot slot) override {
    std::shared_ptr<Asset> a;
    if (slot.share) {
      a = slot.share(slot.ptr);
    } else if (Asset* raw = slot.get(slot.ptr); raw && !raw->AssetPath().empty()) {
      a = Resources::Load(raw->AssetPath(), *slot.type);
    }
    Push(_p, TapeKind::Asset, n).index = static_cast<int32_t>(_p.assets.size());
    _p.assets.push_back(std::move(a));
  }
  bool BeginObject(const char* n) override {
    Push(_p, TapeKind::ObjectBegin, n);
    return true;
  }
  void EndObject() override { Push(_p, TapeKind::ObjectEnd, nullptr); }
  bool BeginArray(const char* n, size_t& size) override {
    Push(_p, TapeKind::ArrayBegin, n).size = static_cast<uint32_t>(size);
    return true;
  }
  void EndArray() override { Push(_p, TapeKind::ArrayEnd, nullptr); }

 private:
  NodeProgram& _p;
  const std::unordered_map<const Node*, int32_t>& _nodes;
  const std::unordered_map<const Component*, int32_t>& _comps;
};

void CaptureWalk(const Node& n, int32_t parent, NodeProgram& p,
                 std::unordered_map<const Node*, int32_t>& nodeIndex,
                 std::unordered_map<const Component*, int32_t>& compIndex, std::vector<Component*>& live) {
  // Taken before the node is appended and before the recursion, so a parent's index is lower than
  // its children's.
  auto index = static_cast<int32_t>(p.nodes.size());
  ProgramNode pn;
  pn.name = n.Name();
  pn.tag = n.Tag();
  pn.layer = n.Layer();
  pn.active = n.ActiveSelf();
  pn.position = n.LocalPosition();
  pn.rotation = n.LocalRotation();
  pn.scale = n.LocalScale();
  pn.parent = parent;
  p.nodes.push_back(std::move(pn));
  nodeIndex[&n] = index;
  n.ForEachComponent([&](Component& c) {
    const ComponentRegistry::Entry* entry = ComponentRegistry::Find(c.TypeName());
    if (!entry) {
      Log::Warning("Assets", std::string("cannot copy unregistered component ") + c.TypeName() + " of '" +
                                 n.Name() + "'");
      // Leaves before anything is appended, which keeps `live` and the program's components in
      // step.
      return;
    }
    ProgramComponent pc;
    pc.type = TypeIndex(p, *entry);
    pc.node = index;
    pc.enabled = c.Enabled();
    compIndex[&c] = static_cast<int32_t>(p.components.size());
    p.components.push_back(pc);
    live.push_back(&c);
  });
  for (size_t i = 0; i < n.ChildCount(); ++i) CaptureWalk(*n.Child(i), index, p, nodeIndex, compIndex, live);
}

}  // namespace

// The root is recorded with parent -1 even if it has a live parent, so a reference to that parent
// becomes an outside target.
void CaptureNodes(const Node& root, NodeProgram& out) { CaptureRoots({&root}, out); }

void CaptureRoots(const std::vector<const Node*>& roots, NodeProgram& out) {
  std::unordered_map<const Node*, int32_t> nodeIndex;
  std::unordered_map<const Component*, int32_t> compIndex;
  std::vector<Component*> live;
  for (const Node* root : roots) CaptureWalk(*root, -1, out, nodeIndex, compIndex, live);
  TapeWriter w(out, nodeIndex, compIndex);
  for (size_t k = 0; k < live.size(); ++k) {
    // Pairing by k needs `out` to hold no components beforehand, since both lists are counted from
    // 0.
    out.components[k].tapeBegin = static_cast<uint32_t>(out.tape.size());
    live[k]->VisitFields(w);
    out.components[k].tapeEnd = static_cast<uint32_t>(out.tape.size());
  }
}

}  // namespace zarn::detail
