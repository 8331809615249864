/*
 * Keeps a table from component type names to factories and hook masks, from which AddTo builds and
 * attaches a component.
 */
#include "engine/core/component_registry.h"

#include <algorithm>

namespace zarn {
namespace {
std::vector<ComponentRegistry::Entry>& Entries() {
  // Built on first use, so registrations run by static initialisers in other source files find it
  // ready in whatever order they come.
  static std::vector<ComponentRegistry::Entry> entries;
  return entries;
}
}  // namespace

void ComponentRegistry::Add(Entry entry) {
  auto& entries = Entries();
  // A later registration under the same name replaces the earlier one, so Find has one match at
  // most.
  std::erase_if(entries, [&](const Entry& e) { return e.name == entry.name; });
  entries.push_back(std::move(entry));
}

const ComponentRegistry::Entry* ComponentRegistry::Find(std::string_view name) {
  for (const Entry& e : Entries())
    if (e.name == name) return &e;
  return nullptr;
}

Component* ComponentRegistry::AddTo(Node& node, std::string_view name) {
  const Entry* e = Find(name);
  if (!e) return nullptr;
  return node.Attach(e->create(), e->hooks);
}

std::vector<std::string> ComponentRegistry::Names() {
  std::vector<std::string> names;
  for (const Entry& e : Entries()) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace zarn
