// What compiling and capturing share while they write a program's tape: appending an entry, the
// index of a component type in the program, four floats into an entry. Internal to the node program
// sources (node_program_*.cpp).
#pragma once

#include "engine/assets/node_program.h"
#include "engine/core/component_registry.h"

namespace zarn::detail {

inline TapeEntry& Push(NodeProgram& p, TapeKind kind, const char* name) {
  TapeEntry e{};
  e.kind = kind;
  e.name = name;
  p.tape.push_back(e);
  return p.tape.back();
}

inline uint32_t TypeIndex(NodeProgram& p, const ProgramType& t) {
  for (uint32_t i = 0; i < p.types.size(); ++i)
    if (p.types[i].name == t.name) return i;
  p.types.push_back(t);
  return static_cast<uint32_t>(p.types.size() - 1);
}

inline uint32_t TypeIndex(NodeProgram& p, const ComponentRegistry::Entry& e) {
  return TypeIndex(p, ProgramType{e.name, e.create, e.hooks});
}

inline void Set4(TapeEntry& e, float a, float b, float c = 0, float d = 0) {
  e.f[0] = a;
  e.f[1] = b;
  e.f[2] = c;
  e.f[3] = d;
}

}  // namespace zarn::detail
