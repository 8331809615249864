// Walks over the scene hierarchy: find by name, collect by tag, list and destroy children, visit
// direct children.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/node.h"

namespace zarn {

struct MiscExtensions {
  /// f once per direct child, in order; the child count is taken before the first call.
  static void ForEachChildren(Node* t, const std::function<void(Node*)>& f);
};

struct SceneObjectExtensions {
  /// Breadth-first from root itself; exact, case-sensitive name; nullptr when absent.
  static Node* FindRecursive(Node* root, const std::string& searchName);
  /// Nodes below root (never root) carrying tag, depth-first, each before its own descendants.
  static std::vector<Node*> FindObjectsWithTag(Node* root, const std::string& tag);
  /// Children in order; recursive: each child followed by everything below it.
  static std::vector<Node*> GetAllChildren(Node* root, bool recursive = false);
  /// Destroys (deferred) every child; recursive: the nodes below each child go first.
  static void DestroyAllChildren(Node* root, bool recursive = false);
};

}  // namespace zarn
