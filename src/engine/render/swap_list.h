// A list of live objects with O(1) removal by swapping the last one in; each object keeps its index
// and the list it joined. The lists are per engine (EngineListOf): a member leaves the list it
// joined whichever engine is current then, and that list, being engine state, outlives it.
#pragma once

#include <vector>

#include "engine/core/engine.h"

namespace zarn::detail {

template <class T>
struct EngineList {
  std::vector<T*> items;
};

/// The current engine's list of live T.
template <class T>
std::vector<T*>& EngineListOf() {
  return Engine::Get().State<EngineList<T>>().items;
}

template <class T>
void SwapListAdd(std::vector<T*>& list, std::vector<T*>*& joined, T* item, int& index) {
  if (index >= 0) return;
  index = static_cast<int>(list.size());
  list.push_back(item);
  joined = &list;
}

/// `indexOf` reaches the index field of another item (the one moved into the hole).
template <class T, class IndexOf>
void SwapListRemove(std::vector<T*>*& joined, int& index, IndexOf indexOf) {
  if (index < 0 || !joined) return;
  std::vector<T*>& list = *joined;
  T* moved = list.back();
  list[index] = moved;
  indexOf(moved) = index;
  list.pop_back();
  index = -1;
  joined = nullptr;
}

}  // namespace zarn::detail
