// Scene-data fields. Each component type (and each plain record inside one) declares its fields once,
// in VisitFields(FieldVisitor&); loading, saving, validation and the developer console all walk
// that one declaration. Visit(v, "Name", field) is the only call a declaration needs.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace zarn {

class Node;
class Component;

/// Loaded resource shared between users (material, mesh, texture, clip, template...).
class Asset {
 public:
  virtual ~Asset() = default;
  const std::string& AssetPath() const { return _assetPath; }
  void SetAssetPath(std::string path) { _assetPath = std::move(path); }

 private:
  std::string _assetPath;
};

/// A component reference field, type-erased so a visitor can assign any Component subtype.
struct ComponentRefSlot {
  void* ref;
  bool (*assign)(void* ref, Component* c);  // false when c is not of the field's type
  Component* (*get)(void* ref);
};

/// An asset field, type-erased; the visitor loads by path through the asset registry.
struct AssetSlot {
  void* ptr;  // std::shared_ptr<T>*
  const std::type_info* type;
  bool (*assign)(void* ptr, std::shared_ptr<Asset> a);  // false on a type mismatch
  Asset* (*get)(void* ptr);
  std::shared_ptr<Asset> (*share)(void* ptr) = nullptr;  // the held asset as a shared owner (cloning)
};

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;
  /// True when values flow into the object (loading); false when they are read out (saving).
  virtual bool Reading() const = 0;

  // `name` is nullptr for array elements.
  virtual void Value(const char* name, bool& v) = 0;
  virtual void Value(const char* name, int& v) = 0;
  virtual void Value(const char* name, float& v) = 0;
  virtual void Value(const char* name, std::string& v) = 0;
  virtual void Value(const char* name, Vec2& v) = 0;
  virtual void Value(const char* name, Vec3& v) = 0;
  virtual void Value(const char* name, Vec4& v) = 0;
  virtual void Value(const char* name, Quat& v) = 0;
  virtual void Value(const char* name, Color& v) = 0;
  virtual void NodeRef(const char* name, Ref<Node>& v) = 0;
  virtual void ComponentRef(const char* name, ComponentRefSlot slot) = 0;
  virtual void AssetRef(const char* name, AssetSlot slot) = 0;

  /// Structured values. Begin* returns false when the field is absent (reading) and nothing is
  /// visited; when it returns true the matching End* must follow. Reading sets `size`.
  virtual bool BeginObject(const char* name) = 0;
  virtual void EndObject() = 0;
  virtual bool BeginArray(const char* name, size_t& size) = 0;
  virtual void EndArray() = 0;
};

template <class T>
concept HasVisitFields = requires(T& t, FieldVisitor& v) {
  t.VisitFields(v);
};

inline void Visit(FieldVisitor& v, const char* name, bool& x) { v.Value(name, x); }
inline void Visit(FieldVisitor& v, const char* name, int& x) { v.Value(name, x); }
inline void Visit(FieldVisitor& v, const char* name, float& x) { v.Value(name, x); }
inline void Visit(FieldVisitor& v, const char* name, std::string& x) { v.Value(name, x); }
inline void Visit(FieldVisitor& v, const char* name, Vec2& x) { v.Value(name, x); }
inline void Visit(FieldVisitor& v, const char* name, Vec3& x) { v.Value(name, x); }
inline void Visit(FieldVisitor& v, const char* name, Vec4& x) { v.Value(name, x); }
inline void Visit(FieldVisitor& v, const char* name, Quat& x) { v.Value(name, x); }
inline void Visit(FieldVisitor& v, const char* name, Color& x) { v.Value(name, x); }
inline void Visit(FieldVisitor& v, const char* name, Ref<Node>& x) { v.NodeRef(name, x); }

template <class E>
requires std::is_enum_v<E>
void Visit(FieldVisitor& v, const char* name, E& e) {
  int i = static_cast<int>(e);
  v.Value(name, i);
  if (v.Reading()) e = static_cast<E>(i);
}

template <class T>
requires std::is_base_of_v<Component, T>
void Visit(FieldVisitor& v, const char* name, Ref<T>& r) {
  v.ComponentRef(name,
                 ComponentRefSlot{&r,
                                  [](void* ref, Component* c) {
                                    if (!c) {
                                      *static_cast<Ref<T>*>(ref) = nullptr;
                                      return true;
                                    }
                                    T* t = dynamic_cast<T*>(c);
                                    if (!t) return false;
                                    *static_cast<Ref<T>*>(ref) = Ref<T>(t);
                                    return true;
                                  },
                                  [](void* ref) -> Component* { return static_cast<Ref<T>*>(ref)->Get(); }});
}

template <class T>
requires std::is_base_of_v<Asset, T>
void Visit(FieldVisitor& v, const char* name, std::shared_ptr<T>& a) {
  v.AssetRef(name, AssetSlot{&a, &typeid(T),
                             [](void* p, std::shared_ptr<Asset> asset) {
                               if (!asset) {
                                 static_cast<std::shared_ptr<T>*>(p)->reset();
                                 return true;
                               }
                               auto t = std::dynamic_pointer_cast<T>(asset);
                               if (!t) return false;
                               *static_cast<std::shared_ptr<T>*>(p) = std::move(t);
                               return true;
                             },
                             [](void* p) -> Asset* { return static_cast<std::shared_ptr<T>*>(p)->get(); },
                             [](void* p) -> std::shared_ptr<Asset> {
                               return *static_cast<std::shared_ptr<T>*>(p);
                             }});
}

template <HasVisitFields S>
void Visit(FieldVisitor& v, const char* name, S& s) {
  if (v.BeginObject(name)) {
    s.VisitFields(v);
    v.EndObject();
  }
}

template <class T>
void Visit(FieldVisitor& v, const char* name, std::vector<T>& items) {
  size_t n = items.size();
  if (!v.BeginArray(name, n)) return;
  if (v.Reading()) items.resize(n);
  for (size_t i = 0; i < items.size(); ++i) {
    if constexpr (std::is_same_v<T, bool>) {
      bool b = items[i];
      Visit(v, nullptr, b);
      items[i] = b;
    } else {
      Visit(v, nullptr, items[i]);
    }
  }
  v.EndArray();
}

}  // namespace zarn
