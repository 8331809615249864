/*
 * Gives every live object a slot and a generation in one table, so a handle kept past the object's
 * destruction can be told from one to its successor in the same slot.
 */
#include "engine/core/object.h"

#include <vector>

namespace zarn {
namespace {

struct SlotTable {
  // Generation 0 is never alive, so a default Ref can never match.
  std::vector<uint32_t> generation{0};
  std::vector<uint8_t> alive{0};
  std::vector<uint32_t> freeSlots;
};

SlotTable& Table() {
  static SlotTable table;
  return table;
}

}  // namespace

bool detail::IsAlive(uint32_t slot, uint32_t generation) {
  const SlotTable& t = Table();
  return slot < t.generation.size() && t.alive[slot] && t.generation[slot] == generation;
}

Object::Object() {
  SlotTable& t = Table();
  if (!t.freeSlots.empty()) {
    _slot = t.freeSlots.back();
    t.freeSlots.pop_back();
  } else {
    _slot = static_cast<uint32_t>(t.generation.size());
    t.generation.push_back(0);
    t.alive.push_back(0);
  }
  // The first object in slot 5 gets generation 1 and the next gets 2, so old handles stop
  // matching.
  _generation = ++t.generation[_slot];
  t.alive[_slot] = 1;
}

Object::~Object() {
  SlotTable& t = Table();
  t.alive[_slot] = 0;
  t.freeSlots.push_back(_slot);
}

}  // namespace zarn
