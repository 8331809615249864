// A list of live objects with O(1) removal by swapping the last one in; each object keeps its index.
#pragma once

#include <vector>

namespace zarn::detail {

template <class T>
void SwapListAdd(std::vector<T*>& list, T* item, int& index) {
  if (index >= 0) return;
  index = static_cast<int>(list.size());
  list.push_back(item);
}

/// `indexOf` reaches the index field of another item (the one moved into the hole).
template <class T, class IndexOf>
void SwapListRemove(std::vector<T*>& list, int& index, IndexOf indexOf) {
  if (index < 0) return;
  T* moved = list.back();
  list[index] = moved;
  indexOf(moved) = index;
  list.pop_back();
  index = -1;
}

}  // namespace zarn::detail
