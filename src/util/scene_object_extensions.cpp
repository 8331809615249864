/*
 * Walks node trees by child index to find, list, visit or destroy nodes. The lookups return plain
 * pointers to nodes that the scene still owns, so a result is usable only while its node exists.
 * The destroying walks count on Engine's Destroy being deferred: the child lists must not shrink
 * while the loops index them.
 */
#include "util/scene_object_extensions.h"

#include <deque>

#include "engine/core/engine.h"

namespace zarn {
namespace {

void CollectTagged(Node* n, const std::string& tag, std::vector<Node*>& out) {
  for (size_t i = 0; i < n->ChildCount(); ++i) {
    Node* c = n->Child(i);
    if (c->CompareTag(tag)) out.push_back(c);
    CollectTagged(c, tag, out);
  }
}

void CollectChildren(Node* n, bool recursive, std::vector<Node*>& out) {
  for (size_t i = 0; i < n->ChildCount(); ++i) {
    out.push_back(n->Child(i));
    if (recursive) CollectChildren(n->Child(i), true, out);
  }
}

// Goes to the bottom first, so each node is passed to Destroy after everything below it. The node
// n itself is left to the caller.
void DestroyBelow(Node* n) {
  for (size_t i = 0; i < n->ChildCount(); ++i) {
    DestroyBelow(n->Child(i));
    Engine::Get().Destroy(n->Child(i));
  }
}

}  // namespace

void MiscExtensions::ForEachChildren(Node* t, const std::function<void(Node*)>& f) {
  size_t count = t->ChildCount();
  // Children that f adds are not visited, and checking the live count as well keeps the index
  // valid when f removes some.
  for (size_t i = 0; i < count && i < t->ChildCount(); ++i) f(t->Child(i));
}

Node* SceneObjectExtensions::FindRecursive(Node* root, const std::string& searchName) {
  // The queue visits level by level, so of several nodes with the same name the one nearest the
  // root is returned, and on one level the first in child order.
  std::deque<Node*> queue{root};
  while (!queue.empty()) {
    Node* n = queue.front();
    queue.pop_front();
    if (n->Name() == searchName) return n;
    for (size_t i = 0; i < n->ChildCount(); ++i) queue.push_back(n->Child(i));
  }
  return nullptr;
}

std::vector<Node*> SceneObjectExtensions::FindObjectsWithTag(Node* root, const std::string& tag) {
  std::vector<Node*> out;
  CollectTagged(root, tag, out);
  return out;
}

std::vector<Node*> SceneObjectExtensions::GetAllChildren(Node* root, bool recursive) {
  std::vector<Node*> out;
  CollectChildren(root, recursive, out);
  return out;
}

void SceneObjectExtensions::DestroyAllChildren(Node* root, bool recursive) {
  for (size_t i = 0; i < root->ChildCount(); ++i) {
    if (recursive) DestroyBelow(root->Child(i));
    Engine::Get().Destroy(root->Child(i));
  }
}

}  // namespace zarn
