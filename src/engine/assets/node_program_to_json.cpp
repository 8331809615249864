/*
 * Turns a compiled or captured node program back into a JSON document. ProgramToJson first builds
 * the lookups that the flat program lacks, children per node and components per node, then walks
 * the tree from the top nodes down. Each node writes its own fields, and each component replays
 * its slice of the shared tape into nested objects and arrays. References on the tape are indices,
 * which one PathNamer turns into paths, so the same naming holds for the whole document.
 */
#include "engine/assets/node_program.h"

namespace zarn::detail {
namespace {

// Document paths of program nodes ("." is a template's root; "A/B[1]" the second B under A).
struct PathNamer {
  // Held by reference: the program must outlive the namer and keep its nodes unchanged, since
  // children and tops are built once.
  const NodeProgram& p;
  bool scene;
  std::vector<std::vector<int32_t>> children;
  std::vector<int32_t> tops;
  explicit PathNamer(const NodeProgram& prog, bool isScene)
      : p(prog), scene(isScene), children(prog.nodes.size()) {
    // Going by rising index keeps siblings in program order, which the [k] suffixes and the
    // written child order both rely on.
    for (size_t i = 0; i < p.nodes.size(); ++i) {
      int32_t parent = p.nodes[i].parent;
      (parent >= 0 ? children[parent] : tops).push_back(static_cast<int32_t>(i));
    }
  }
  std::string Segment(int32_t i) const {
    const auto& siblings = p.nodes[i].parent >= 0 ? children[p.nodes[i].parent] : tops;
    // Counts only earlier siblings of the same name. For children B, C, B the segments are "B",
    // "C" and "B[1]".
    int k = 0;
    for (int32_t s : siblings) {
      if (s == i) break;
      if (p.nodes[s].name == p.nodes[i].name) ++k;
    }
    return k == 0 ? p.nodes[i].name : p.nodes[i].name + "[" + std::to_string(k) + "]";
  }
  std::string Path(int32_t i) const {
    if (!scene && i == 0) return ".";
    std::string path;
    // Climbs to the top and puts each segment in front. A template stops before node 0, so a Wheel
    // under root Car is "Wheel" there but "Car/Wheel" in a scene.
    for (int32_t n = i; n >= 0 && (scene || n != 0); n = p.nodes[n].parent)
      path = path.empty() ? Segment(n) : Segment(n) + "/" + path;
    return path;
  }
};

Json TapeToJson(const NodeProgram& p, const ProgramComponent& c, const PathNamer& names) {
  Json out = Json::object();
  out["type"] = p.types[c.type].name;
  if (!c.enabled) out["enabled"] = false;
  // The open containers, innermost last. Only the innermost one grows, so the pointers to those
  // around it stay valid until it is closed.
  std::vector<Json*> stack{&out};
  // Inside an array the name is ignored and the value appended; inside an object it is stored
  // under its name. The returned reference lets a Begin entry open the value just added.
  auto put = [&](const char* name, Json v) -> Json& {
    Json& top = *stack.back();
    if (top.is_array()) {
      top.push_back(std::move(v));
      return top.back();
    }
    return top[name ? name : ""] = std::move(v);
  };
  for (uint32_t i = c.tapeBegin; i < c.tapeEnd; ++i) {
    const TapeEntry& e = p.tape[i];
    switch (e.kind) {
      case TapeKind::Bool:
        put(e.name, e.b);
        break;
      case TapeKind::Int:
        put(e.name, e.i);
        break;
      case TapeKind::Float:
        put(e.name, e.f[0]);
        break;
      case TapeKind::String:
        put(e.name, p.strings[e.index]);
        break;
      case TapeKind::Vec2:
        put(e.name, Json::array({e.f[0], e.f[1]}));
        break;
      case TapeKind::Vec3:
        put(e.name, Json::array({e.f[0], e.f[1], e.f[2]}));
        break;
      case TapeKind::Vec4:
      case TapeKind::Quat:
      case TapeKind::Color:
        put(e.name, Json::array({e.f[0], e.f[1], e.f[2], e.f[3]}));
        break;
      case TapeKind::NodeRef:
        put(e.name, e.index >= 0 ? Json(names.Path(e.index)) : Json(nullptr));
        break;
      case TapeKind::ComponentRef:
        if (e.index >= 0) {
          // Written as node path, colon, type name: "Arm/Hand:Motor", or ".:Motor" on a template's
          // root.
          const ProgramComponent& t = p.components[e.index];
          put(e.name, names.Path(t.node) + ":" + p.types[t.type].name);
        } else {
          put(e.name, nullptr);
        }
        break;
      case TapeKind::Asset: {
        const auto& a = p.assets[e.index];
        // An asset without a path cannot be named in the document, so it is written as null, like
        // no asset.
        put(e.name, a && !a->AssetPath().empty() ? Json(a->AssetPath()) : Json(nullptr));
        break;
      }
      case TapeKind::ObjectBegin:
        stack.push_back(&put(e.name, Json::object()));
        break;
      case TapeKind::ArrayBegin:
        stack.push_back(&put(e.name, Json::array()));
        break;
      case TapeKind::ObjectEnd:
      case TapeKind::ArrayEnd:
        // The component's own object stays at the bottom, so an End without a Begin is ignored.
        if (stack.size() > 1) stack.pop_back();
        break;
    }
  }
  return out;
}

Json NodeToJson(const NodeProgram& p, int32_t i, const PathNamer& names,
                const std::vector<std::vector<int32_t>>& compsOf) {
  const ProgramNode& n = p.nodes[i];
  Json j = Json::object();
  j["name"] = n.name;
  // From here on a field is written only when it differs from the value compared with, which keeps
  // documents short.
  if (n.tag != "Untagged") j["tag"] = n.tag;
  if (n.layer != 0) j["layer"] = n.layer;
  if (!n.active) j["active"] = false;
  if (n.position != Vec3::Zero()) j["position"] = Json::array({n.position.x, n.position.y, n.position.z});
  if (n.rotation != Quat::Identity())
    j["rotation"] = Json::array({n.rotation.x, n.rotation.y, n.rotation.z, n.rotation.w});
  if (n.scale != Vec3::One()) j["scale"] = Json::array({n.scale.x, n.scale.y, n.scale.z});
  if (!compsOf[i].empty()) {
    Json comps = Json::array();
    for (int32_t k : compsOf[i]) comps.push_back(TapeToJson(p, p.components[k], names));
    j["components"] = std::move(comps);
  }
  if (!names.children[i].empty()) {
    Json kids = Json::array();
    for (int32_t c : names.children[i]) kids.push_back(NodeToJson(p, c, names, compsOf));
    j["children"] = std::move(kids);
  }
  return j;
}

}  // namespace

Json ProgramToJson(const NodeProgram& p, bool scene) {
  PathNamer names(p, scene);
  // Components know their node but not the reverse; this inverts the link and keeps program order
  // within each node.
  std::vector<std::vector<int32_t>> compsOf(p.nodes.size());
  for (size_t k = 0; k < p.components.size(); ++k)
    compsOf[p.components[k].node].push_back(static_cast<int32_t>(k));
  if (scene) {
    Json roots = Json::array();
    for (int32_t t : names.tops) roots.push_back(NodeToJson(p, t, names, compsOf));
    return roots;
  }
  // An empty template gives an empty object, because node 0 is read next. An empty scene has
  // already returned an empty array.
  if (p.nodes.empty()) return Json::object();
  return NodeToJson(p, 0, names, compsOf);
}

}  // namespace zarn::detail
