// Node: an object of the scene hierarchy, and its transform. A node owns its children and its
// components. World pose is cached and recomputed lazily; every change of a node's world pose bumps
// its TransformVersion (and its descendants'), which is how physics sees nodes that code moved.
// Structural changes (re-parenting, destruction) are refused while the engine walks the tree, and
// destruction is deferred to the end of the frame (Engine::Destroy).
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace zarn {

class Scene;

class Node : public Object {
 public:
  ~Node() override;

  const std::string& Name() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }
  const std::string& Tag() const { return _tag; }
  void SetTag(std::string tag) { _tag = std::move(tag); }
  bool CompareTag(const std::string& tag) const { return _tag == tag; }
  /// Physics layer, 0..31.
  int Layer() const { return _layer; }
  void SetLayer(int layer);
  Scene* GetScene() const { return _scene; }

  // Activation.
  bool ActiveSelf() const { return _activeSelf; }
  bool ActiveInHierarchy() const { return _activeInHierarchy; }
  void SetActive(bool active);
  bool IsDestroyed() const { return _destroyed; }

  // Hierarchy.
  Node* Parent() const { return _parent; }
  /// Moves under `parent` (nullptr: a root of this node's scene). With worldPositionStays the world
  /// pose is kept, otherwise the local pose is.
  void SetParent(Node* parent, bool worldPositionStays = true);
  size_t ChildCount() const { return _children.size(); }
  Node* Child(size_t i) const { return _children[i].get(); }
  /// Room for `count` children, so a node that gathers many in play does not grow its list then.
  void ReserveChildren(size_t count) { _children.reserve(count); }
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling() { SetSiblingIndex(-1); }
  /// Direct child by name, or by a path "a/b/c" relative to this node.
  Node* Find(std::string_view path) const;
  bool IsChildOf(const Node* ancestor) const;
  Node* Root();

  // Local pose.
  Vec3 LocalPosition() const { return _localPosition; }
  Quat LocalRotation() const { return _localRotation; }
  Vec3 LocalScale() const { return _localScale; }
  Vec3 LocalEulerAngles() const { return _localRotation.EulerAngles(); }
  void SetLocalPosition(Vec3 p);
  void SetLocalRotation(Quat q);
  void SetLocalScale(Vec3 s);
  void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(Quat::Euler(degrees)); }
  void SetLocalPose(Vec3 p, Quat q);

  // World pose.
  Vec3 Position() const;
  Quat Rotation() const;
  Vec3 LossyScale() const;
  Vec3 EulerAngles() const { return Rotation().EulerAngles(); }
  void SetPosition(Vec3 p);
  void SetRotation(Quat q);
  void SetEulerAngles(Vec3 degrees) { SetRotation(Quat::Euler(degrees)); }
  void SetPositionAndRotation(Vec3 p, Quat q);
  const Mat4& LocalToWorld() const;
  Mat4 WorldToLocal() const { return LocalToWorld().Inverse(); }
  Vec3 TransformPoint(Vec3 p) const { return LocalToWorld().MultiplyPoint(p); }
  Vec3 InverseTransformPoint(Vec3 p) const;
  Vec3 TransformDirection(Vec3 d) const { return Rotation() * d; }
  Vec3 Forward() const { return Rotation() * Vec3::Forward(); }
  Vec3 Right() const { return Rotation() * Vec3::Right(); }
  Vec3 Up() const { return Rotation() * Vec3::Up(); }
  /// Moves by `delta` in world space.
  void Translate(Vec3 delta) { SetPosition(Position() + delta); }
  /// Rotates by Euler degrees about the world axes.
  void RotateWorld(Vec3 degrees) { SetRotation(Quat::Euler(degrees) * Rotation()); }
  uint32_t TransformVersion() const { return _transformVersion; }

  // Components.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    Attach(std::move(c), HookMaskOf<T>());
    return raw;
  }
  /// Adds an already constructed component; `hooks` from HookMaskOf<T>() of its concrete type.
  Component* Attach(std::unique_ptr<Component> c, uint32_t hooks);
  size_t ComponentCount() const { return _components.size(); }
  Component* ComponentAt(size_t i) const { return _components[i].get(); }

  template <class T>
  T* GetComponent() const {
    for (auto& c : _components)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->_destroying) return t;
    return nullptr;
  }
  template <class T>
  void GetComponents(std::vector<T*>& out) const {
    for (auto& c : _components)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->_destroying) out.push_back(t);
  }
  /// This node first, then descendants depth-first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !_activeInHierarchy) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (auto& ch : _children)
      if (T* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !_activeInHierarchy) return;
    GetComponents<T>(out);
    for (auto& ch : _children) ch->GetComponentsInChildren<T>(out, includeInactive);
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    GetComponentsInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const Node* n = this; n; n = n->_parent)
      if (T* t = n->GetComponent<T>()) return t;
    return nullptr;
  }

  /// Calls f(Component&) on each component (used to deliver contacts and messages).
  template <class F>
  void ForEachComponent(F&& f) const {
    for (size_t i = 0; i < _components.size(); ++i)
      if (!_components[i]->_destroying) f(*_components[i]);
  }

 private:
  friend class Scene;
  friend class Engine;
  friend class Component;
  Node(std::string name, Scene* scene);

  void MarkTransformDirty();
  void UpdateWorld() const;
  void SetActiveInHierarchy(bool active);
  void DetachFromParent(std::unique_ptr<Node>& out);
  void SetSceneRecursive(Scene* scene);

  std::string _name;
  std::string _tag = "Untagged";
  int _layer = 0;
  Scene* _scene = nullptr;  // raw: the scene owns its nodes
  Node* _parent = nullptr;  // raw: the parent owns this node
  std::vector<std::unique_ptr<Node>> _children;
  std::vector<std::unique_ptr<Component>> _components;
  bool _activeSelf = true;
  bool _activeInHierarchy = false;
  bool _destroyed = false;  // destruction pending or done

  Vec3 _localPosition;
  Quat _localRotation;
  Vec3 _localScale = Vec3::One();
  mutable Mat4 _world;
  mutable Quat _worldRotation;
  mutable bool _worldDirty = true;
  uint32_t _transformVersion = 1;
};

/// A loaded scene: a named set of root nodes. Scenes are owned by the engine.
class Scene {
 public:
  explicit Scene(std::string name) : _name(std::move(name)) {}
  ~Scene();
  const std::string& Name() const { return _name; }
  size_t RootCount() const { return _roots.size(); }
  Node* Root(size_t i) const { return _roots[i].get(); }
  /// First root with that name, or a path from a root "Root/Child".
  Node* Find(std::string_view path) const;
  /// Scene activation: an inactive (held back) scene's nodes are not active in the hierarchy.
  bool IsActivated() const { return _activated; }

 private:
  friend class Node;
  friend class Engine;
  std::string _name;
  std::vector<std::unique_ptr<Node>> _roots;
  bool _activated = true;
};

}  // namespace zarn
