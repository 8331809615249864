// Component types by name, so scene and template data can create them. Register a type once in its
// source file with ZARN_REGISTER_COMPONENT(Type); the type needs ZARN_COMPONENT(Type) in its body.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/node.h"

namespace zarn {

class ComponentRegistry {
 public:
  struct Entry {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;
    uint32_t hooks;
  };

  template <class T>
  static bool Register() {
    Add(Entry{T::kTypeName, [] { return std::unique_ptr<Component>(new T()); }, HookMaskOf<T>()});
    return true;
  }
  static const Entry* Find(std::string_view name);
  /// Creates and attaches a component by type name; nullptr when the name is unknown.
  static Component* AddTo(Node& node, std::string_view name);
  static std::vector<std::string> Names();

 private:
  static void Add(Entry entry);
};

}  // namespace zarn

#define ZARN_REGISTER_COMPONENT_CONCAT2(a, b) a##b
#define ZARN_REGISTER_COMPONENT_CONCAT(a, b) ZARN_REGISTER_COMPONENT_CONCAT2(a, b)
#define ZARN_REGISTER_COMPONENT(Type)                                                            \
  [[maybe_unused]] static const bool ZARN_REGISTER_COMPONENT_CONCAT(kRegistered_, __COUNTER__) = \
      ::zarn::ComponentRegistry::Register<Type>()
