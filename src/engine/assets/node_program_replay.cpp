/*
 * Turns a NodeProgram into live nodes and components: it creates the nodes, attaches the
 * components, replays the fields and finally activates the top-level nodes. The pointers made on
 * the way are kept in arrays indexed like the program, so a recorded reference becomes a lookup.
 * All components exist before the first field is set, which lets references point forward. For
 * each component a Replayer walks its slice of the tape in step with the field declaration.
 */
#include "engine/assets/node_program.h"
#include "engine/core/engine.h"
#include "engine/log/log.h"

namespace zarn::detail {
namespace {

// Replays a component's tape into a fresh instance.
class Replayer : public FieldVisitor {
 public:
  Replayer(const NodeProgram& p, const ProgramComponent& c, Node* const* nodes, Component* const* comps)
      : _p(p), _pos(c.tapeBegin), _end(c.tapeEnd), _nodes(nodes), _comps(comps) {}
  bool Reading() const override { return true; }
  bool Failed() const { return _failed; }
  void Value(const char*, bool& v) override {
    if (auto* e = Take(TapeKind::Bool)) v = e->b;
  }
  void Value(const char*, int& v) override {
    if (auto* e = Take(TapeKind::Int)) v = e->i;
  }
  void Value(const char*, float& v) override {
    if (auto* e = Take(TapeKind::Float)) v = e->f[0];
  }
  void Value(const char*, std::string& v) override {
    if (auto* e = Take(TapeKind::String)) v = _p.strings[e->index];
  }
  void Value(const char*, Vec2& v) override {
    if (auto* e = Take(TapeKind::Vec2)) v = {e->f[0], e->f[1]};
  }
  void Value(const char*, Vec3& v) override {
    if (auto* e = Take(TapeKind::Vec3)) v = {e->f[0], e->f[1], e->f[2]};
  }
  void Value(const char*, Vec4& v) override {
    if (auto* e = Take(TapeKind::Vec4)) v = {e->f[0], e->f[1], e->f[2], e->f[3]};
  }
  void Value(const char*, Quat& v) override {
    if (auto* e = Take(TapeKind::Quat)) v = {e->f[0], e->f[1], e->f[2], e->f[3]};
  }
  void Value(const char*, Color& v) override {
    if (auto* e = Take(TapeKind::Color)) v = {e->f[0], e->f[1], e->f[2], e->f[3]};
  }
  void NodeRef(const char*, Ref<Node>& v) override {
    auto* e = Take(TapeKind::NodeRef);
    if (!e) return;
    if (e->index >= 0) {
      v = _nodes[e->index];
    } else if (e->index == -1) {
      v = nullptr;
    } else {
      // Undoes the encoding used at capture: -2 is slot 0, -3 is slot 1.
      v = _p.externalNodes[-e->index - 2];
    }
  }
  void ComponentRef(const char*, ComponentRefSlot slot) override {
    auto* e = Take(TapeKind::ComponentRef);
    if (!e) return;
    Component* c = nullptr;
    if (e->index >= 0) {
      c = _comps[e->index];
    } else if (e->index <= -2) {
      c = _p.externalComponents[-e->index - 2].Get();
    }
    // Also runs with null, so a recorded none replaces whatever the constructor put there.
    slot.assign(slot.ref, c);
  }
  void AssetRef(const char*, AssetSlot slot) override {
    if (auto* e = Take(TapeKind::Asset)) slot.assign(slot.ptr, _p.assets[e->index]);
  }
  bool BeginObject(const char*) override { return Take(TapeKind::ObjectBegin) != nullptr; }
  void EndObject() override { Take(TapeKind::ObjectEnd); }
  bool BeginArray(const char*, size_t& size) override {
    auto* e = Take(TapeKind::ArrayBegin);
    if (!e) return false;
    size = e->size;
    return true;
  }
  void EndArray() override { Take(TapeKind::ArrayEnd); }

 private:
  // Hands out the next entry if its kind is the one the declaration asks for; names are not
  // compared. The first mismatch, or the end of the slice, latches `_failed`, so no later field
  // picks up a value meant for another.
  const TapeEntry* Take(TapeKind k) {
    if (_failed) return nullptr;
    if (_pos >= _end || _p.tape[_pos].kind != k) {
      _failed = true;
      return nullptr;
    }
    return &_p.tape[_pos++];
  }
  const NodeProgram& _p;
  size_t _pos, _end;
  Node* const* _nodes;
  Component* const* _comps;
  bool _failed = false;
};

}  // namespace

size_t NodeProgram::TopLevelCount() const {
  size_t n = 0;
  for (const ProgramNode& node : nodes)
    if (node.parent < 0) ++n;
  return n;
}

Node* Build(const NodeProgram& p, const BuildOptions& o) {
  Engine* engine = Engine::Current();
  if (!engine) {
    Log::Error("Assets", "cannot instantiate without a running engine");
    return nullptr;
  }
  if (p.nodes.empty()) return nullptr;
  Scene* scene = o.parent ? o.parent->GetScene() : (o.scene ? o.scene : engine->ActiveScene());
  std::vector<Node*> nodes(p.nodes.size());
  std::vector<Component*> comps(p.components.size());

  for (size_t i = 0; i < p.nodes.size(); ++i) {
    const ProgramNode& pn = p.nodes[i];
    Node* n;
    if (pn.parent < 0) {
      n = engine->CreateNode(pn.name, o.parent, scene);
      // Held inactive while the tree is built, so no Awake runs before every node and field exists.
      n->SetActive(false);
      Vec3 pos = pn.position, scale = pn.scale;
      Quat rot = pn.rotation;
      if (o.pose == BuildOptions::Pose::World && o.parent) {
        // The recorded pose is meant as a world pose, so it is converted into the parent's space.
        // Without a parent the local pose already is the world pose.
        pos = o.parent->InverseTransformPoint(pn.position);
        rot = (o.parent->Rotation().Inverse() * pn.rotation).Normalized();
        Vec3 ps = o.parent->LossyScale();
        // Divides per axis: a scale of 2 under a parent scaled by 4 becomes 0.5. An axis on which
        // the parent's scale is 0 gets 0 instead of a division by zero.
        scale = {ps.x != 0 ? scale.x / ps.x : 0, ps.y != 0 ? scale.y / ps.y : 0,
                 ps.z != 0 ? scale.z / ps.z : 0};
      }
      n->SetLocalPose(pos, rot);
      n->SetLocalScale(scale);
      // Replaces position and rotation only; the program's scale set above stays.
      if (o.pose == BuildOptions::Pose::Explicit) n->SetPositionAndRotation(o.position, o.rotation);
    } else {
      // The parent's pointer is already there because the nodes are in pre-order.
      n = engine->CreateNode(pn.name, nodes[pn.parent], scene);
      // Can be applied at once, while a top-level node's own flag has to wait for the end.
      if (!pn.active) n->SetActive(false);
      n->SetLocalPose(pn.position, pn.rotation);
      if (pn.scale != Vec3::One()) n->SetLocalScale(pn.scale);
    }
    if (pn.tag != n->Tag()) n->SetTag(pn.tag);
    if (pn.layer != 0) n->SetLayer(pn.layer);
    nodes[i] = n;
  }
  for (size_t k = 0; k < p.components.size(); ++k) {
    const ProgramComponent& pc = p.components[k];
    const ProgramType& t = p.types[pc.type];
    Component* c = nodes[pc.node]->Attach(t.create(), t.hooks);
    if (!pc.enabled) c->SetEnabled(false);
    comps[k] = c;
  }
  // Needs the complete `comps` array, so it cannot be merged with the loop that attaches.
  for (size_t k = 0; k < p.components.size(); ++k) {
    Replayer r(p, p.components[k], nodes.data(), comps.data());
    comps[k]->VisitFields(r);
    // A mismatch is logged and the build goes on, with the fields read before it keeping their
    // recorded values.
    if (r.Failed())
      Log::Error("Assets", std::string("recorded fields of ") + comps[k]->TypeName() +
                               " do not match its field declaration; the rest keep their defaults");
  }
  // Top-level nodes recorded as inactive are left inactive.
  for (size_t i = 0; i < p.nodes.size(); ++i)
    if (p.nodes[i].parent < 0 && p.nodes[i].active) nodes[i]->SetActive(true);
  // In pre-order the first node is also the first top-level one.
  return nodes[0];
}

}  // namespace zarn::detail
