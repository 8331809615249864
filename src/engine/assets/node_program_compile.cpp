/*
 * Turns a JSON node document into a NodeProgram in two passes. CompileNode walks the nodes,
 * appends them and their components to the program, and parks each component's JSON with a probe
 * instance in `pending`. CompileFields then runs the probes' field declarations through a
 * Recorder, which reads the JSON and writes the tape. By then all nodes and components have their
 * indices, so a reference path may name something that comes later in the document. A node based
 * on a template takes its content from that template's compiled program through Inline, with the
 * fields already recorded.
 */
#include <algorithm>
#include <charconv>

#include "engine/assets/node_program.h"
#include "engine/assets/node_program_tape.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/component_registry.h"
#include "engine/log/log.h"

namespace zarn::detail {
namespace {

// Deeper documents are refused rather than recursed into (hostile or broken files).
constexpr int kMaxDepth = 64;

// "Name" or "Name[k]" (the k-th sibling of that name, from 0).
bool ParseSegment(std::string_view seg, std::string_view& name, int& k) {
  k = 0;
  name = seg;
  // Refusing an empty segment means that "A//B" and "A/" resolve to nothing.
  if (seg.empty()) return false;
  // "Lamp[2]" gives the name "Lamp" and k = 2. Only the last bracket pair is split off, so a node
  // literally named "Lamp[2]" is reached as "Lamp[2][0]".
  if (seg.back() == ']') {
    size_t open = seg.rfind('[');
    if (open == std::string_view::npos) return true;
    std::string_view digits = seg.substr(open + 1, seg.size() - open - 2);
    int value = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The digits must be used up entirely. "[]", "[2x]", "[-1]" and a number too large for int all
    // leave the whole segment as a plain name with k = 0.
    if (ec != std::errc() || ptr != digits.data() + digits.size() || value < 0) return true;
    name = seg.substr(0, open);
    k = value;
  }
  return true;
}

// The state of one compile. `children` runs parallel to the program's nodes and `pending` to its
// components, so one index serves both sides. Whoever appends to one must append to the other, and
// the program has to start empty.
struct Compiler {
  NodeProgram& p;
  std::string source;
  bool scene;
  struct Pending {
    // Borrowed from the caller's document, which must stay alive until the fields are compiled;
    // null marks a component copied from a nested template.
    const Json* json;
    std::string pointer;
    std::unique_ptr<Component> probe;  // learns the fields and checks reference types
  };
  std::vector<Pending> pending;
  std::vector<std::vector<int32_t>> children;
  std::vector<int32_t> tops;

  // Logs and collects the message without stopping the compile; the caller decides what to skip.
  // The empty pointer stands for the document root and is shown as "/".
  void Error(const std::string& pointer, std::string_view message) {
    std::string line =
        source + ": " + (pointer.empty() ? std::string("/") : pointer) + ": " + std::string(message);
    Log::Error("Assets", line);
    p.errors.push_back(std::move(line));
  }

  void CompileNode(const Json& j, const std::string& pointer, int32_t parent, int depth,
                   std::string_view rootName);
  void CompileFields();
  void Inline(const NodeProgram& src, int32_t dst);
  int32_t ResolveNode(std::string_view path) const;
  int32_t ResolveComponent(std::string_view path, ComponentRefSlot slot, std::string& why) const;
};

void Compiler::CompileNode(const Json& j, const std::string& pointer, int32_t parent, int depth,
                           std::string_view rootName) {
  if (!j.is_object()) {
    Error(pointer, "expected a node object");
    return;
  }
  // The root has depth 0, so depth 64 is still accepted; a node at depth 65 is dropped with
  // everything below it.
  if (depth > kMaxDepth) {
    Error(pointer, "nodes nested too deeply");
    return;
  }
  auto index = static_cast<int32_t>(p.nodes.size());
  // The slot is taken now and filled further down, so the node's index is lower than those of its
  // descendants, as replay needs.
  p.nodes.emplace_back();
  children.emplace_back();
  if (parent >= 0) {
    children[parent].push_back(index);
  } else {
    tops.push_back(index);
  }

  ProgramNode n;
  JsonReadVisitor::Options options;
  options.unknownMembersAreErrors = true;
  JsonReadVisitor r(&j, source, pointer, options);
  // A node made from another template starts as that template's root; its own members override.
  std::shared_ptr<Template> base;
  if (auto t = j.find("template"); t != j.end()) {
    // Members read by hand are claimed so that the reader does not report them as unknown.
    r.Claim("template");
    if (!t->is_string()) {
      Error(pointer + "/template", "expected a template resource path");
    } else {
      const std::string& path = t->get_ref<const std::string&>();
      base = Resources::Load<Template>(path);
      if (!base || base->Program().nodes.empty()) {
        Error(pointer + "/template", "cannot load template '" + path + "'");
        // After a failed load the node is compiled from its own members alone, as if it named no
        // template.
        base.reset();
      } else {
        n = base->Program().nodes[0];
      }
    }
  }
  // Set after the template's root record was copied, because that copy brings its own parent of
  // -1.
  n.parent = parent;
  r.Value("name", n.name);
  r.Value("tag", n.tag);
  r.Value("layer", n.layer);
  r.Value("active", n.active);
  r.Value("position", n.position);
  r.Value("rotation", n.rotation);
  // A single number scales uniformly: 2 becomes {2, 2, 2}.
  if (auto s = j.find("scale"); s != j.end() && s->is_number()) {
    r.Claim("scale");
    float f = static_cast<float>(s->get<double>());
    n.scale = {f, f, f};
  } else {
    r.Value("scale", n.scale);
  }
  r.Claim("components");
  r.Claim("children");
  r.Finish();
  p.errors.insert(p.errors.end(), r.Errors().begin(), r.Errors().end());
  if (n.layer < 0 || n.layer > 31) {
    Error(pointer + "/layer", "layer must be 0 to 31");
    // An out-of-range layer is reported but does not cost the node: 40 becomes 31 and -3 becomes
    // 0.
    n.layer = std::clamp(n.layer, 0, 31);
  }
  // Only a template's root gets a rootName, and it wins over any other name. The mismatch is
  // reported only when the document itself has a name, not when the name came from a base
  // template.
  if (!rootName.empty()) {
    if (j.contains("name") && n.name != rootName)
      Error(pointer + "/name",
            "the root is named after its file ('" + std::string(rootName) + "'), not '" + n.name + "'");
    n.name = std::string(rootName);
  }
  // Path segments cannot be empty, so a nameless node could not be referred to.
  if (n.name.empty()) n.name = "Node";
  p.nodes[index] = std::move(n);
  // Runs before the node's own components and children are added, so the template's come first
  // when siblings share a name. With one "Lamp" from each, "Lamp" is the template's and "Lamp[1]"
  // the document's.
  if (base) Inline(base->Program(), index);

  if (auto comps = j.find("components"); comps != j.end()) {
    if (!comps->is_array()) {
      Error(pointer + "/components", "expected an array");
    } else {
      for (size_t k = 0; k < comps->size(); ++k) {
        const Json& c = (*comps)[k];
        std::string cp = pointer + "/components/" + std::to_string(k);
        // Faulty entries are skipped before anything is appended, so `pending` and the program's
        // components stay aligned. Pointers in messages still use the position in the JSON array.
        if (!c.is_object()) {
          Error(cp, "expected a component object");
          continue;
        }
        auto type = c.find("type");
        if (type == c.end() || !type->is_string()) {
          Error(cp, "a component needs \"type\", its type name");
          continue;
        }
        const std::string& typeName = type->get_ref<const std::string&>();
        const ComponentRegistry::Entry* entry = ComponentRegistry::Find(typeName);
        if (!entry) {
          Error(cp + "/type", "unknown component '" + typeName + "'");
          continue;
        }
        ProgramComponent pc;
        pc.type = TypeIndex(p, *entry);
        pc.node = index;
        p.components.push_back(pc);
        // `cp` is moved here because the error messages above needed it until now.
        pending.push_back(Pending{&c, std::move(cp), entry->create()});
      }
    }
  }
  if (auto kids = j.find("children"); kids != j.end()) {
    if (!kids->is_array()) {
      Error(pointer + "/children", "expected an array");
    } else {
      for (size_t k = 0; k < kids->size(); ++k)
        CompileNode((*kids)[k], pointer + "/children/" + std::to_string(k), index, depth + 1, {});
    }
  }
}

// Walks one segment at a time from the root's children in a template, or from the top-level nodes
// in a scene. In a template "Arm/Hand[1]" finds the first Arm below the root, then the second Hand
// below that. There is no backtracking: if the first Arm has no such Hand, a second Arm is not
// tried. Returns -1 when nothing matches.
int32_t Compiler::ResolveNode(std::string_view path) const {
  if (p.nodes.empty()) return -1;
  const std::vector<int32_t>* list = &tops;
  int32_t current = -1;
  if (!scene) {
    // A template has a single root and it is compiled first, so it is node 0.
    if (path == ".") return 0;
    current = 0;
    list = &children[0];
  }
  if (path.empty()) return -1;
  while (true) {
    size_t slash = path.find('/');
    std::string_view name;
    int k = 0;
    if (!ParseSegment(path.substr(0, slash), name, k)) return -1;
    int32_t found = -1;
    for (int32_t c : *list) {
      // k drops only on a sibling whose name matches. For "Hand[1]" the first Hand compares 1 with
      // 0 and leaves k at 0, and the second is taken.
      if (p.nodes[c].name == name && k-- == 0) {
        found = c;
        break;
      }
    }
    if (found < 0) return -1;
    current = found;
    if (slash == std::string_view::npos) return current;
    path.remove_prefix(slash + 1);
    list = &children[current];
  }
}

int32_t Compiler::ResolveComponent(std::string_view path, ComponentRefSlot slot, std::string& why) const {
  std::string_view nodePath = path, typeName;
  // Splits at the last colon: "Arm/Hand:Light" asks for a Light on Arm/Hand. Without a colon the
  // whole path is the node, and its first component that fits the field is used.
  if (size_t colon = path.rfind(':'); colon != std::string_view::npos) {
    nodePath = path.substr(0, colon);
    typeName = path.substr(colon + 1);
  }
  // ":Light" in a template means a Light on the root. A scene has no single root, so there the
  // empty path finds no node.
  if (nodePath.empty() && !scene) nodePath = ".";
  int32_t node = ResolveNode(nodePath);
  if (node < 0) {
    why = "no node at '" + std::string(nodePath) + "'";
    return -1;
  }
  // Separates a component that exists but does not fit the field from one that is missing, for the
  // message below.
  bool namedFound = false;
  for (size_t k = 0; k < p.components.size(); ++k) {
    if (p.components[k].node != node) continue;
    if (!typeName.empty() && p.types[p.components[k].type].name != typeName) continue;
    namedFound = true;
    // Assigning the candidate's probe is the type check. The field is cleared again at once,
    // because only the index is wanted and the probe lives no longer than the compiler.
    if (slot.assign(slot.ref, pending[k].probe.get())) {
      slot.assign(slot.ref, nullptr);
      return static_cast<int32_t>(k);
    }
  }
  if (typeName.empty()) {
    why = "no component of the field's type on '" + std::string(nodePath) + "'";
  } else if (namedFound) {
    why = "component '" + std::string(typeName) + "' does not fit the field's type";
  } else {
    why = "no component '" + std::string(typeName) + "' on '" + std::string(nodePath) + "'";
  }
  return -1;
}

// Reads one component's JSON through its field declaration and records every value, defaults
// included, so instances replay the tape alone.
class Recorder : public JsonReadVisitor {
 public:
  Recorder(Compiler& c, size_t k)
      : JsonReadVisitor(c.pending[k].json, c.source, c.pending[k].pointer, MakeOptions()), _c(c), _p(c.p) {}

  // In the Value overloads the base class reads the JSON into v first. If the member is absent, v
  // still holds the default of the freshly created probe, and that goes on the tape.
  void Value(const char* n, bool& v) override {
    JsonReadVisitor::Value(n, v);
    Push(_p, TapeKind::Bool, n).b = v;
  }
  void Value(const char* n, int& v) override {
    JsonReadVisitor::Value(n, v);
    Push(_p, TapeKind::Int, n).i = v;
  }
  void Value(const char* n, float& v) override {
    JsonReadVisitor::Value(n, v);
    Push(_p, TapeKind::Float, n).f[0] = v;
  }
  void Value(const char* n, std::string& v) override {
    JsonReadVisitor::Value(n, v);
    Push(_p, TapeKind::String, n).index = static_cast<int32_t>(_p.strings.size());
    _p.strings.push_back(v);
  }
  void Value(const char* n, Vec2& v) override {
    JsonReadVisitor::Value(n, v);
    Set4(Push(_p, TapeKind::Vec2, n), v.x, v.y);
  }
  void Value(const char* n, Vec3& v) override {
    JsonReadVisitor::Value(n, v);
    Set4(Push(_p, TapeKind::Vec3, n), v.x, v.y, v.z);
  }
  void Value(const char* n, Vec4& v) override {
    JsonReadVisitor::Value(n, v);
    Set4(Push(_p, TapeKind::Vec4, n), v.x, v.y, v.z, v.w);
  }
  void Value(const char* n, Quat& v) override {
    JsonReadVisitor::Value(n, v);
    Set4(Push(_p, TapeKind::Quat, n), v.x, v.y, v.z, v.w);
  }
  void Value(const char* n, Color& v) override {
    JsonReadVisitor::Value(n, v);
    Set4(Push(_p, TapeKind::Color, n), v.r, v.g, v.b, v.a);
  }
  void NodeRef(const char* n, Ref<Node>& v) override {
    const Json* j = Next(n);
    std::string_view path;
    int32_t index = -1;
    if (j && RefText(n, j, path) && !path.empty()) {
      index = _c.ResolveNode(path);
      if (index < 0) Report(n, "no node at '" + std::string(path) + "'");
    }
    // Pushed even when the path is absent, empty or unresolved, with -1 for none; a missing entry
    // would put replay out of step with the declaration.
    Push(_p, TapeKind::NodeRef, n).index = index;
  }
  void ComponentRef(const char* n, ComponentRefSlot slot) override {
    const Json* j = Next(n);
    std::string_view path;
    int32_t index = -1;
    if (j && RefText(n, j, path) && !path.empty()) {
      std::string why;
      index = _c.ResolveComponent(path, slot, why);
      if (index < 0) Report(n, why);
    }
    Push(_p, TapeKind::ComponentRef, n).index = index;
  }
  void AssetRef(const char* n, AssetSlot slot) override {
    const Json* j = Next(n);
    std::string_view path;
    std::shared_ptr<Asset> asset;
    if (!j) {
      if (slot.share) asset = slot.share(slot.ptr);  // a default set in code
    } else if (RefText(n, j, path) && !path.empty()) {
      asset = Resources::Load(path, *slot.type);
      if (!asset) {
        Report(n, "cannot load asset '" + std::string(path) + "'");
      } else if (!slot.assign(slot.ptr, asset)) {
        Report(n, "asset '" + std::string(path) + "' is of the wrong type");
        asset.reset();
      }
    }
    Push(_p, TapeKind::Asset, n).index = static_cast<int32_t>(_p.assets.size());
    _p.assets.push_back(std::move(asset));
  }
  bool BeginObject(const char* n) override {
    bool in = JsonReadVisitor::BeginObject(n);
    if (in) Push(_p, TapeKind::ObjectBegin, n);
    return in;
  }
  void EndObject() override {
    JsonReadVisitor::EndObject();
    Push(_p, TapeKind::ObjectEnd, nullptr);
  }
  bool BeginArray(const char* n, size_t& size) override {
    bool in = JsonReadVisitor::BeginArray(n, size);
    // The size is taken after the base call, which receives it by reference and may change it.
    if (in) Push(_p, TapeKind::ArrayBegin, n).size = static_cast<uint32_t>(size);
    return in;
  }
  void EndArray() override {
    JsonReadVisitor::EndArray();
    Push(_p, TapeKind::ArrayEnd, nullptr);
  }

 private:
  static Options MakeOptions() {
    Options o;
    o.unknownMembersAreErrors = true;
    // Replay fails where a declared object or array has no begin marker on the tape, so those
    // missing from the JSON must be visited too.
    o.visitAbsent = true;
    return o;
  }
  Compiler& _c;
  NodeProgram& _p;
};

// Copies a compiled template under node `dst`: its root's components go onto dst, its children
// become dst's first children, and its recorded fields are copied with references renumbered.
void Compiler::Inline(const NodeProgram& src, int32_t dst) {
  // Both maps lead from an index in the template to one in this program. With dst = 5 as the last
  // node so far, a template of root, A and A's child B maps 0, 1, 2 to 5, 6, 7, and B's parent 1
  // becomes 6.
  std::vector<int32_t> nodeMap(src.nodes.size(), -1), compMap(src.components.size(), -1);
  nodeMap[0] = dst;
  for (size_t i = 1; i < src.nodes.size(); ++i) {
    ProgramNode copy = src.nodes[i];
    // Already mapped, because a parent comes before its children in the source program.
    copy.parent = nodeMap[src.nodes[i].parent];
    auto ni = static_cast<int32_t>(p.nodes.size());
    children.emplace_back();
    children[copy.parent].push_back(ni);
    p.nodes.push_back(std::move(copy));
    nodeMap[i] = ni;
  }
  size_t first = p.components.size();
  for (size_t k = 0; k < src.components.size(); ++k) {
    const ProgramComponent& sc = src.components[k];
    const ProgramType& type = src.types[sc.type];
    ProgramComponent pc;
    pc.type = TypeIndex(p, type);
    pc.node = nodeMap[sc.node];
    pc.enabled = sc.enabled;
    compMap[k] = static_cast<int32_t>(p.components.size());
    p.components.push_back(pc);
    // No JSON, so CompileFields passes it over; the probe is still needed when a reference in the
    // outer document is checked against this component.
    pending.push_back(Pending{nullptr, {}, type.create()});
  }
  // A second loop, because a recorded reference may point at a later component and needs the
  // finished compMap.
  for (size_t k = 0; k < src.components.size(); ++k) {
    const ProgramComponent& sc = src.components[k];
    ProgramComponent& pc = p.components[first + k];
    pc.tapeBegin = static_cast<uint32_t>(p.tape.size());
    for (uint32_t i = sc.tapeBegin; i < sc.tapeEnd; ++i) {
      TapeEntry e = src.tape[i];
      switch (e.kind) {
        case TapeKind::NodeRef:
          // Any negative index becomes none, since the source's outside targets are not copied
          // along.
          e.index = e.index >= 0 ? nodeMap[e.index] : -1;
          break;
        case TapeKind::ComponentRef:
          e.index = e.index >= 0 ? compMap[e.index] : -1;
          break;
        case TapeKind::String:
          p.strings.push_back(src.strings[e.index]);
          e.index = static_cast<int32_t>(p.strings.size() - 1);
          break;
        case TapeKind::Asset:
          p.assets.push_back(src.assets[e.index]);
          e.index = static_cast<int32_t>(p.assets.size() - 1);
          break;
        default:
          break;
      }
      p.tape.push_back(e);
    }
    pc.tapeEnd = static_cast<uint32_t>(p.tape.size());
  }
}

void Compiler::CompileFields() {
  for (size_t k = 0; k < pending.size(); ++k) {
    if (!pending[k].json) continue;  // copied from a nested template, recorded already
    Recorder rec(*this, k);
    rec.Claim("type");
    const Json& cj = *pending[k].json;
    if (auto en = cj.find("enabled"); en != cj.end()) {
      rec.Claim("enabled");
      if (en->is_boolean()) {
        // Not a declared field, so it goes into the component record instead of the tape.
        p.components[k].enabled = en->get<bool>();
      } else {
        rec.Report("enabled", "expected true or false");
      }
    }
    p.components[k].tapeBegin = static_cast<uint32_t>(p.tape.size());
    pending[k].probe->VisitFields(rec);
    // Must precede the copying of the errors, so that whatever it reports is collected too.
    rec.Finish();
    p.components[k].tapeEnd = static_cast<uint32_t>(p.tape.size());
    p.errors.insert(p.errors.end(), rec.Errors().begin(), rec.Errors().end());
  }
}

}  // namespace

void CompileTemplate(const Json& root, std::string_view source, std::string_view rootName, NodeProgram& out) {
  Compiler c{out, std::string(source), false, {}, {}, {}};
  c.CompileNode(root, "", -1, 0, rootName);
  c.CompileFields();
}

void CompileScene(const Json& roots, std::string_view source, std::string_view pointer, NodeProgram& out) {
  Compiler c{out, std::string(source), true, {}, {}, {}};
  if (!roots.is_array()) {
    c.Error(std::string(pointer), "expected an array of nodes");
    // The program is left without nodes, and Build returns null for it.
    return;
  }
  for (size_t k = 0; k < roots.size(); ++k)
    c.CompileNode(roots[k], std::string(pointer) + "/" + std::to_string(k), -1, 0, {});
  // Runs once after all roots, so a field may refer to a node under another root.
  c.CompileFields();
}

}  // namespace zarn::detail
