/*
 * Keeps the scene tree and its transforms. Setters store local values and mark the subtree dirty;
 * a later read of world position, rotation or matrix rebuilds the cache, asking the parent first.
 * Each node is owned by one list, its parent's children or the scene's roots, so re-parenting
 * moves that owning pointer and then updates the raw parent and scene pointers, the pose and the
 * active state. Activation flows downward: a node is active in the hierarchy when its own flag and
 * its parent's state are both on, and for a root the scene's activated flag takes the parent's
 * place.
 */
#include "engine/core/node.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/log/log.h"

namespace zarn {

Node::Node(std::string name, Scene* scene) : _name(std::move(name)), _scene(scene) {}

Node::~Node() {
  // Children and components go first, while this node still exists for them.
  _children.clear();
  // By now the subtree is gone, so destructors of components below ran while this node's own
  // components still existed.
  _components.clear();
}

void Node::SetLayer(int layer) {
  // Clamping comes before the comparison, so asking for 40 on a node already at 31 is no change
  // and sends no callback.
  layer = std::clamp(layer, 0, 31);
  if (layer == _layer) return;
  _layer = layer;
  ForEachComponent([](Component& c) { c.OnLayerChanged(); });
}

void Node::SetActive(bool active) {
  if (_activeSelf == active) return;
  _activeSelf = active;
  bool parentActive = _parent ? _parent->_activeInHierarchy : (_scene && _scene->_activated);
  SetActiveInHierarchy(active && parentActive);
}

void Node::SetActiveInHierarchy(bool active) {
  if (_activeInHierarchy == active) return;
  Engine* engine = Engine::Current();
  if (engine) ++engine->_walkDepth;
  // Set before the callbacks, so components see the new state and a nested call with the same
  // value returns at once.
  _activeInHierarchy = active;
  // Indexing with a fresh size each turn stays valid if a callback attaches a component and the
  // vector reallocates.
  for (size_t i = 0; i < _components.size(); ++i) {
    Component* c = _components[i].get();
    if (c->_destroying) continue;
    if (active) {
      Component::Internal::Activate(*c);
    } else {
      Component::Internal::Deactivate(*c);
    }
  }
  for (size_t i = 0; i < _children.size(); ++i) {
    Node* child = _children[i].get();
    // A child switched off by its own flag gets false here, so when its parent turns on it returns
    // early and its subtree stays inactive.
    child->SetActiveInHierarchy(active && child->_activeSelf);
  }
  if (engine) --engine->_walkDepth;
}

void Node::SetSceneRecursive(Scene* scene) {
  _scene = scene;
  for (auto& c : _children) c->SetSceneRecursive(scene);
}

void Node::DetachFromParent(std::unique_ptr<Node>& out) {
  auto& siblings = _parent ? _parent->_children : _scene->_roots;
  // From both ends: the node that moves is most often the first or the last child (pool parking,
  // spawning, teardown in order), and a piece can hold hundreds of children.
  size_t found = siblings.size();
  // With five siblings the order tested is 4, 0, 3, 1, 2; the second lo < hi test keeps the middle
  // one from being tested twice.
  for (size_t lo = 0, hi = siblings.size(); lo < hi;) {
    if (siblings[--hi].get() == this) {
      found = hi;
      break;
    }
    if (lo < hi && siblings[lo].get() == this) {
      found = lo;
      break;
    }
    ++lo;
  }
  if (found == siblings.size()) return;
  out = std::move(siblings[found]);
  siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(found));
}

void Node::SetParent(Node* parent, bool worldPositionStays) {
  if (parent == _parent) return;
  if (parent && (parent == this || parent->IsChildOf(this))) {
    Log::Error("Node", "SetParent: '" + _name + "' cannot become a child of its own descendant");
    return;
  }
  Engine* engine = Engine::Current();
  if (engine && engine->WalkingTree()) {
    Log::Error("Node", "SetParent of '" + _name + "' refused while the tree is being walked");
    return;
  }
  // The world pose must be read before detaching, because it is computed through the old parent.
  Vec3 worldPos = Position();
  Quat worldRot = Rotation();
  Vec3 worldScale = LossyScale();

  std::unique_ptr<Node> self;
  DetachFromParent(self);
  _parent = parent;
  if (parent) {
    if (parent->_scene != _scene) SetSceneRecursive(parent->_scene);
    parent->_children.push_back(std::move(self));
  } else {
    _scene->_roots.push_back(std::move(self));
  }
  if (worldPositionStays) {
    if (parent) {
      Quat pr = parent->Rotation();
      Vec3 ps = parent->LossyScale();
      _localPosition = parent->InverseTransformPoint(worldPos);
      _localRotation = (pr.Inverse() * worldRot).Normalized();
      // World scale 6 under a parent scale of 2 becomes local 3; an axis where the parent's scale
      // is 0 gets 0 instead of a division by zero.
      _localScale = {ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                     ps.z != 0 ? worldScale.z / ps.z : 0};
    } else {
      _localPosition = worldPos;
      _localRotation = worldRot;
      _localScale = worldScale;
    }
  }
  // Needed even when the world pose is kept, since the cache was built from the old parent. It
  // precedes activation so that components woken below read the new pose.
  MarkTransformDirty();
  bool parentActive = parent ? parent->_activeInHierarchy : (_scene && _scene->_activated);
  SetActiveInHierarchy(_activeSelf && parentActive);
  ForEachComponent([](Component& c) { c.OnTransformParentChanged(); });
}

int Node::SiblingIndex() const {
  const auto& siblings = _parent ? _parent->_children : _scene->_roots;
  for (size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return static_cast<int>(i);
  return -1;
}

// The index is the position after the move: in A B C D, moving A to 2 gives B C A D. A negative or
// too large index means last.
void Node::SetSiblingIndex(int index) {
  auto& siblings = _parent ? _parent->_children : _scene->_roots;
  int current = SiblingIndex();
  int last = static_cast<int>(siblings.size()) - 1;
  if (index < 0 || index > last) index = last;
  if (current == index || current < 0) return;
  std::unique_ptr<Node> self = std::move(siblings[current]);
  siblings.erase(siblings.begin() + current);
  siblings.insert(siblings.begin() + index, std::move(self));
}

// An empty path yields this node. Among equal names the first sibling is followed with no
// backtracking, so "a/b" fails if only a second "a" has a "b".
Node* Node::Find(std::string_view path) const {
  const Node* n = this;
  while (!path.empty() && n) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Node* next = nullptr;
    for (auto& c : n->_children) {
      if (c->_name == part) {
        next = c.get();
        break;
      }
    }
    n = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Node*>(n);
}

// A node counts as a child of itself, which SetParent's cycle check relies on; a null ancestor
// gives false.
bool Node::IsChildOf(const Node* ancestor) const {
  for (const Node* n = this; n; n = n->_parent)
    if (n == ancestor) return true;
  return false;
}

Node* Node::Root() {
  Node* n = this;
  while (n->_parent) n = n->_parent;
  return n;
}

void Node::MarkTransformDirty() {
  // The version counts changes, not recomputations: two setter calls with no read between them
  // raise it by two.
  ++_transformVersion;
  if (_worldDirty) {
    // Descendants of a dirty node are dirty already, but their versions must move too.
    for (auto& c : _children) c->MarkTransformDirty();
    return;
  }
  _worldDirty = true;
  for (auto& c : _children) c->MarkTransformDirty();
}

void Node::SetLocalPosition(Vec3 p) {
  _localPosition = p;
  MarkTransformDirty();
}
void Node::SetLocalRotation(Quat q) {
  _localRotation = q;
  MarkTransformDirty();
}
void Node::SetLocalScale(Vec3 s) {
  _localScale = s;
  MarkTransformDirty();
}
void Node::SetLocalPose(Vec3 p, Quat q) {
  _localPosition = p;
  _localRotation = q;
  MarkTransformDirty();
}

void Node::UpdateWorld() const {
  if (!_worldDirty) return;
  Mat4 local = Mat4::TRS(_localPosition, _localRotation, _localScale);
  if (_parent) {
    // Reading the parent refreshes it first, so the recursion climbs only to the nearest clean
    // ancestor, and a clean node has clean ancestors.
    _world = _parent->LocalToWorld() * local;
    _worldRotation = (_parent->Rotation() * _localRotation).Normalized();
  } else {
    _world = local;
    _worldRotation = _localRotation;
  }
  _worldDirty = false;
}

const Mat4& Node::LocalToWorld() const {
  UpdateWorld();
  return _world;
}

Vec3 Node::Position() const {
  const Mat4& m = LocalToWorld();
  return {m.m[3][0], m.m[3][1], m.m[3][2]};
}

Quat Node::Rotation() const {
  UpdateWorld();
  return _worldRotation;
}

// Multiplies local scales up the chain and ignores rotation, so it is only approximate under a
// rotated node whose ancestors scale unevenly.
Vec3 Node::LossyScale() const {
  Vec3 s = _localScale;
  for (const Node* p = _parent; p; p = p->_parent) s = Scale(s, p->_localScale);
  return s;
}

// Undoes translation, rotation, then scale: with position x 1, scale 2 and no rotation, world x 5
// gives (5 - 1) / 2 = 2.
Vec3 Node::InverseTransformPoint(Vec3 p) const {
  Vec3 local = Rotation().Inverse() * (p - Position());
  Vec3 s = LossyScale();
  return {s.x != 0 ? local.x / s.x : 0, s.y != 0 ? local.y / s.y : 0, s.z != 0 ? local.z / s.z : 0};
}

void Node::SetPosition(Vec3 p) { SetLocalPosition(_parent ? _parent->InverseTransformPoint(p) : p); }

void Node::SetRotation(Quat q) {
  SetLocalRotation(_parent ? (_parent->Rotation().Inverse() * q).Normalized() : q);
}

void Node::SetPositionAndRotation(Vec3 p, Quat q) {
  if (_parent) {
    _localPosition = _parent->InverseTransformPoint(p);
    _localRotation = (_parent->Rotation().Inverse() * q).Normalized();
  } else {
    _localPosition = p;
    _localRotation = q;
  }
  // Both fields are written first, so the subtree is walked once and not twice.
  MarkTransformDirty();
}

Component* Node::Attach(std::unique_ptr<Component> c, uint32_t hooks) {
  Component* raw = c.get();
  raw->_node = this;
  raw->_hooks = hooks;
  _components.push_back(std::move(c));
  // Node and hooks are set by now, ready for activation. On an inactive node this waits for
  // SetActiveInHierarchy.
  if (_activeInHierarchy) Component::Internal::Activate(*raw);
  return raw;
}

// Nodes point back to the scene, so they are destroyed while its other members still exist.
Scene::~Scene() { _roots.clear(); }

Node* Scene::Find(std::string_view path) const {
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  for (auto& r : _roots) {
    if (r->Name() == first) {
      // The first root with the name decides the result, even if a later namesake has the rest of
      // the path.
      return slash == std::string_view::npos ? r.get() : r->Find(path.substr(slash + 1));
    }
  }
  return nullptr;
}

}  // namespace zarn
