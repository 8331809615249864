/*
 * Turns JSON node documents or live node trees into a NodeProgram, then turns a program back into
 * live nodes or JSON. A program holds flat lists of nodes and components plus one shared tape of
 * typed field values, of which a component owns one range. Compiling and capturing both list the
 * nodes and components first and record fields second, because a reference is stored as an index
 * and may point at something later in the tree. Build replays the tape through the same
 * VisitFields calls that recorded it, so fields must be visited in the same order both times.
 * Compile errors are gathered in the program and work goes on past them.
 */
#include "engine/assets/node_program.h"

#include <charconv>
#include <unordered_map>

#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/log/log.h"

namespace zarn::detail {
namespace {

// Deeper documents are refused rather than recursed into (hostile or broken files).
constexpr int kMaxDepth = 64;

// Keeps the name pointer itself, not a copy of the text, so the names passed to VisitFields must
// outlive the program. The returned reference is good only until the next push, which may move the
// tape; callers fill in the payload at once.
TapeEntry& Push(NodeProgram& p, TapeKind kind, const char* name) {
  TapeEntry e{};
  e.kind = kind;
  e.name = name;
  p.tape.push_back(e);
  return p.tape.back();
}

// Types are shared by name: the first component of a type adds it, later ones get the same index
// back.
uint32_t TypeIndex(NodeProgram& p, const ProgramType& t) {
  for (uint32_t i = 0; i < p.types.size(); ++i)
    if (p.types[i].name == t.name) return i;
  p.types.push_back(t);
  return static_cast<uint32_t>(p.types.size() - 1);
}

uint32_t TypeIndex(NodeProgram& p, const ComponentRegistry::Entry& e) {
  return TypeIndex(p, ProgramType{e.name, e.create, e.hooks});
}

void Set4(TapeEntry& e, float a, float b, float c = 0, float d = 0) {
  e.f[0] = a;
  e.f[1] = b;
  e.f[2] = c;
  e.f[3] = d;
}

// "Name" or "Name[k]" (the k-th sibling of that name, from 0).
bool ParseSegment(std::string_view seg, std::string_view& name, int& k) {
  // With "Enemy[2]" the name becomes "Enemy" and k becomes 2. Brackets that do not hold a plain
  // non-negative number, as in "Door[x]" or "Door[]", count as part of the name, with k left at 0.
  // Only an empty segment fails.
  k = 0;
  name = seg;
  if (seg.empty()) return false;
  if (seg.back() == ']') {
    size_t open = seg.rfind('[');
    if (open == std::string_view::npos) return true;
    std::string_view digits = seg.substr(open + 1, seg.size() - open - 2);
    int value = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || ptr != digits.data() + digits.size() || value < 0) return true;
    name = seg.substr(0, open);
    k = value;
  }
  return true;
}

// Working state for one document. It writes into the caller's program, and its own lists are
// needed only until CompileFields has run.
struct Compiler {
  NodeProgram& p;
  std::string source;
  bool scene;
  // A component whose fields are still to be read. The json pointer refers into the caller's
  // document, which must stay alive until CompileFields is done; null marks a component copied
  // from a nested template.
  struct Pending {
    const Json* json;
    std::string pointer;
    std::unique_ptr<Component> probe;  // learns the fields and checks reference types
  };
  // Runs in step with p.components: pending[k] describes component k. Code that adds to one list
  // must add to the other, or references resolve against the wrong probe.
  std::vector<Pending> pending;
  // Child indices per node, in step with p.nodes. Their order decides what "Name[k]" means.
  std::vector<std::vector<int32_t>> children;
  std::vector<int32_t> tops;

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
  // Both early returns come before an index is taken, so a refused node leaves no gap in the lists
  // and its siblings are still compiled.
  if (!j.is_object()) {
    Error(pointer, "expected a node object");
    return;
  }
  // The root is at depth 0, so depth 64 still passes and 65 is refused. Nodes brought in by Inline
  // are not counted here.
  if (depth > kMaxDepth) {
    Error(pointer, "nodes nested too deeply");
    return;
  }
  // The slot is taken before any child is compiled, so a parent has a lower index than its
  // children. Inline and Build both depend on that order.
  auto index = static_cast<int32_t>(p.nodes.size());
  p.nodes.emplace_back();
  children.emplace_back();
  if (parent >= 0) {
    children[parent].push_back(index);
  } else {
    tops.push_back(index);
  }

  ProgramNode n;
  JsonReadVisitor::Options options;
  // Since unknown members are errors, the members read by hand below must be claimed, or the
  // reader would report them as unknown.
  options.unknownMembersAreErrors = true;
  JsonReadVisitor r(&j, source, pointer, options);
  // A node made from another template starts as that template's root; its own members override.
  std::shared_ptr<Template> base;
  if (auto t = j.find("template"); t != j.end()) {
    r.Claim("template");
    if (!t->is_string()) {
      Error(pointer + "/template", "expected a template resource path");
    } else {
      const std::string& path = t->get_ref<const std::string&>();
      base = Resources::Load<Template>(path);
      if (!base || base->Program().nodes.empty()) {
        Error(pointer + "/template", "cannot load template '" + path + "'");
        // An unusable template is reported and then dropped, so the node goes on as a plain one
        // with its own members.
        base.reset();
      } else {
        n = base->Program().nodes[0];
      }
    }
  }
  // Must follow the copy of the template root, whose own parent is -1; otherwise this node would
  // count as a top-level one.
  n.parent = parent;
  r.Value("name", n.name);
  r.Value("tag", n.tag);
  r.Value("layer", n.layer);
  r.Value("active", n.active);
  r.Value("position", n.position);
  r.Value("rotation", n.rotation);
  // A single number scales evenly: 2 becomes {2, 2, 2}. Other forms go through the ordinary Vec3
  // read.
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
  // A bad layer is reported but also pulled into range, so 40 is stored as 31 and the program
  // still holds a usable value.
  if (n.layer < 0 || n.layer > 31) {
    Error(pointer + "/layer", "layer must be 0 to 31");
    n.layer = std::clamp(n.layer, 0, 31);
  }
  // A given root name wins over the document. A differing "name" is an error only if the document
  // itself wrote one; a name that came from the base template is replaced silently.
  if (!rootName.empty()) {
    if (j.contains("name") && n.name != rootName)
      Error(pointer + "/name",
            "the root is named after its file ('" + std::string(rootName) + "'), not '" + n.name + "'");
    n.name = std::string(rootName);
  }
  if (n.name.empty()) n.name = "Node";
  p.nodes[index] = std::move(n);
  // Runs before the node's own components and children are added, so the template's come first. If
  // both bring a child "Arm", the template's is "Arm" and the document's is "Arm[1]".
  if (base) Inline(base->Program(), index);

  if (auto comps = j.find("components"); comps != j.end()) {
    if (!comps->is_array()) {
      Error(pointer + "/components", "expected an array");
    } else {
      for (size_t k = 0; k < comps->size(); ++k) {
        const Json& c = (*comps)[k];
        std::string cp = pointer + "/components/" + std::to_string(k);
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
        // A component that fails one of these checks is skipped whole and gets no index, so the
        // ones after it simply move up.
        const ComponentRegistry::Entry* entry = ComponentRegistry::Find(typeName);
        if (!entry) {
          Error(cp + "/type", "unknown component '" + typeName + "'");
          continue;
        }
        ProgramComponent pc;
        pc.type = TypeIndex(p, *entry);
        pc.node = index;
        p.components.push_back(pc);
        // The probe is created now although its fields are read later, because references in other
        // components test their type against it.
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

int32_t Compiler::ResolveNode(std::string_view path) const {
  // In a scene the first segment is looked up among the top-level nodes. In a template the search
  // starts at the root's children, and "." is the root itself.
  if (p.nodes.empty()) return -1;
  const std::vector<int32_t>* list = &tops;
  int32_t current = -1;
  if (!scene) {
    if (path == ".") return 0;
    current = 0;
    list = &children[0];
  }
  if (path.empty()) return -1;
  // Takes one segment per turn. For "A/B[1]" it finds A, then searches A's children with k = 1 and
  // passes over the first B. An empty segment, as in "A//B" or "A/", gives -1.
  while (true) {
    size_t slash = path.find('/');
    std::string_view name;
    int k = 0;
    if (!ParseSegment(path.substr(0, slash), name, k)) return -1;
    int32_t found = -1;
    for (int32_t c : *list) {
      // k drops only on a name match, because the right side is not evaluated otherwise. It thus
      // counts siblings of that name, not all siblings.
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
  // Splits at the last colon: "A/B:Light" is node "A/B" and type "Light". Without a colon the
  // whole text is the node path, and the first component there that fits the field is taken.
  if (size_t colon = path.rfind(':'); colon != std::string_view::npos) {
    nodePath = path.substr(0, colon);
    typeName = path.substr(colon + 1);
  }
  // Lets ":Light" in a template mean a component on the root. A scene has no single root, so there
  // an empty node path fails.
  if (nodePath.empty() && !scene) nodePath = ".";
  int32_t node = ResolveNode(nodePath);
  if (node < 0) {
    why = "no node at '" + std::string(nodePath) + "'";
    return -1;
  }
  bool namedFound = false;
  for (size_t k = 0; k < p.components.size(); ++k) {
    if (p.components[k].node != node) continue;
    if (!typeName.empty() && p.types[p.components[k].type].name != typeName) continue;
    namedFound = true;
    // The slot knows the field's type, so a trial assignment of the probe tells whether the
    // component fits. It is cleared again at once, since the probe is no real target; the result
    // is the index.
    if (slot.assign(slot.ref, pending[k].probe.get())) {
      slot.assign(slot.ref, nullptr);
      return static_cast<int32_t>(k);
    }
  }
  // Tells three failures apart for the message: no type was named and nothing fits, the named
  // component exists but does not fit, or it is not on the node.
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
  // Needs pending[k].json to be set; CompileFields skips the entries where it is null.
  Recorder(Compiler& c, size_t k)
      : JsonReadVisitor(c.pending[k].json, c.source, c.pending[k].pointer, MakeOptions()), _c(c), _p(c.p) {}

  void Value(const char* n, bool& v) override {
    // The base call comes first, so what goes on the tape is the value the field holds after
    // reading. The other Value overloads keep the same order.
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
    // The text goes into the program's string list and the entry holds its index, taken before the
    // string is added.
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
  // No live node exists while compiling, so the path is resolved to a program index and v is left
  // alone. A missing, empty or unresolved path is recorded as -1, which replays as null.
  void NodeRef(const char* n, Ref<Node>& v) override {
    const Json* j = Next(n);
    std::string_view path;
    int32_t index = -1;
    if (j && RefText(n, j, path) && !path.empty()) {
      index = _c.ResolveNode(path);
      if (index < 0) Report(n, "no node at '" + std::string(path) + "'");
    }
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
    // An entry is pushed even after an error, because the replay expects one per field; a gap
    // would shift the fields behind it.
    Push(_p, TapeKind::ComponentRef, n).index = index;
  }
  void AssetRef(const char* n, AssetSlot slot) override {
    const Json* j = Next(n);
    std::string_view path;
    std::shared_ptr<Asset> asset;
    // An absent member keeps the default asset, while a member that is present but gives no path
    // records a null asset.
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
    // The element count is stored with the opening entry, after the base call has settled it, so a
    // replay knows it before the first element.
    if (in) Push(_p, TapeKind::ArrayBegin, n).size = static_cast<uint32_t>(size);
    return in;
  }
  void EndArray() override {
    JsonReadVisitor::EndArray();
    Push(_p, TapeKind::ArrayEnd, nullptr);
  }

 private:
  // Static because it runs while the base class is being constructed, before this object's own
  // members exist.
  static Options MakeOptions() {
    Options o;
    o.unknownMembersAreErrors = true;
    o.visitAbsent = true;
    return o;
  }
  Compiler& _c;
  NodeProgram& _p;
};

// Copies a compiled template under node `dst`: its root's components go onto dst, its children
// become dst's first children, and its recorded fields are copied with references renumbered.
void Compiler::Inline(const NodeProgram& src, int32_t dst) {
  std::vector<int32_t> nodeMap(src.nodes.size(), -1), compMap(src.components.size(), -1);
  // The source root has no copy of its own: it becomes dst, whose name, pose and flags CompileNode
  // has already taken over. The loop therefore starts at 1.
  nodeMap[0] = dst;
  for (size_t i = 1; i < src.nodes.size(); ++i) {
    ProgramNode copy = src.nodes[i];
    // Works in a single pass because a parent comes before its children in src, so its new index
    // is known by now.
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
    // These entries need no reading, but they carry a probe so that references in the outer
    // document can point at components of the nested template.
    pending.push_back(Pending{nullptr, {}, type.create()});
  }
  // A second pass, since a component reference may point at a later component and compMap must be
  // complete before it is used.
  for (size_t k = 0; k < src.components.size(); ++k) {
    const ProgramComponent& sc = src.components[k];
    ProgramComponent& pc = p.components[first + k];
    pc.tapeBegin = static_cast<uint32_t>(p.tape.size());
    for (uint32_t i = sc.tapeBegin; i < sc.tapeEnd; ++i) {
      // Entries are copied by value and only indices change. If the template root sits at node 7
      // here, a reference to node 0 becomes 7. Negative references come out as -1.
      TapeEntry e = src.tape[i];
      switch (e.kind) {
        case TapeKind::NodeRef:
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
        // Numbers, vectors and object or array markers hold their data in the entry itself and
        // need no renumbering.
        default:
          break;
      }
      p.tape.push_back(e);
    }
    pc.tapeEnd = static_cast<uint32_t>(p.tape.size());
  }
}

// Must run after the last CompileNode call, when paths can be resolved against the complete tree.
void Compiler::CompileFields() {
  for (size_t k = 0; k < pending.size(); ++k) {
    if (!pending[k].json) continue;  // copied from a nested template, recorded already
    Recorder rec(*this, k);
    rec.Claim("type");
    const Json& cj = *pending[k].json;
    if (auto en = cj.find("enabled"); en != cj.end()) {
      rec.Claim("enabled");
      if (en->is_boolean()) {
        // The enabled flag lives on the component record and not on the tape, because it is no
        // declared field; Build applies it separately.
        p.components[k].enabled = en->get<bool>();
      } else {
        rec.Report("enabled", "expected true or false");
      }
    }
    // The range is half-open, from tapeBegin up to but not including tapeEnd. A component without
    // fields gets an empty one.
    p.components[k].tapeBegin = static_cast<uint32_t>(p.tape.size());
    pending[k].probe->VisitFields(rec);
    rec.Finish();
    p.components[k].tapeEnd = static_cast<uint32_t>(p.tape.size());
    p.errors.insert(p.errors.end(), rec.Errors().begin(), rec.Errors().end());
  }
}

// Records live components (the visitor reads fields out of them).
class TapeWriter : public FieldVisitor {
 public:
  TapeWriter(NodeProgram& p, const std::unordered_map<const Node*, int32_t>& nodes,
             const std::unordered_map<const Component*, int32_t>& comps)
      : _p(p), _nodes(nodes), _comps(comps) {}
  bool Reading() const override { return false; }
  void Value(const char* n, bool& v) override { Push(_p, TapeKind::Bool, n).b = v; }
  void Value(const char* n, int& v) override { Push(_p, TapeKind::Int, n).i = v; }
  void Value(const char* n, float& v) override { Push(_p, TapeKind::Float, n).f[0] = v; }
  void Value(const char* n, std::string& v) override {
    Push(_p, TapeKind::String, n).index = static_cast<int32_t>(_p.strings.size());
    _p.strings.push_back(v);
  }
  void Value(const char* n, Vec2& v) override { Set4(Push(_p, TapeKind::Vec2, n), v.x, v.y); }
  void Value(const char* n, Vec3& v) override { Set4(Push(_p, TapeKind::Vec3, n), v.x, v.y, v.z); }
  void Value(const char* n, Vec4& v) override { Set4(Push(_p, TapeKind::Vec4, n), v.x, v.y, v.z, v.w); }
  void Value(const char* n, Quat& v) override { Set4(Push(_p, TapeKind::Quat, n), v.x, v.y, v.z, v.w); }
  void Value(const char* n, Color& v) override { Set4(Push(_p, TapeKind::Color, n), v.r, v.g, v.b, v.a); }
  void NodeRef(const char* n, Ref<Node>& v) override {
    int32_t index = -1;
    if (Node* t = v.Get()) {
      // A target inside the captured set is stored by its index. One outside is kept in
      // externalNodes and coded as a negative number below -1: the first becomes -2, the second
      // -3. That leaves -1 for null.
      if (auto it = _nodes.find(t); it != _nodes.end()) {
        index = it->second;
      } else {
        _p.externalNodes.emplace_back(t);
        index = -static_cast<int32_t>(_p.externalNodes.size()) - 1;
      }
    }
    Push(_p, TapeKind::NodeRef, n).index = index;
  }
  void ComponentRef(const char* n, ComponentRefSlot slot) override {
    int32_t index = -1;
    if (Component* c = slot.get(slot.ref)) {
      // Same coding as for nodes. A component that CaptureWalk skipped as unregistered is not in
      // the map either, so a reference to it counts as external.
      if (auto it = _comps.find(c); it != _comps.end()) {
        index = it->second;
      } else {
        _p.externalComponents.emplace_back(c);
        index = -static_cast<int32_t>(_p.externalComponents.size()) - 1;
      }
    }
    Push(_p, TapeKind::ComponentRef, n).index = index;
  }
  void AssetRef(const char* n, AssetSlot slot) override {
    std::shared_ptr<Asset> a;
    // Sharing the pointer keeps the very same asset, even one without a path. If the slot cannot
    // share, the asset is loaded again by its path, and one with an empty path is recorded as
    // null.
    if (slot.share) {
      a = slot.share(slot.ptr);
    } else if (Asset* raw = slot.get(slot.ptr); raw && !raw->AssetPath().empty()) {
      a = Resources::Load(raw->AssetPath(), *slot.type);
    }
    Push(_p, TapeKind::Asset, n).index = static_cast<int32_t>(_p.assets.size());
    _p.assets.push_back(std::move(a));
  }
  bool BeginObject(const char* n) override {
    Push(_p, TapeKind::ObjectBegin, n);
    return true;
  }
  void EndObject() override { Push(_p, TapeKind::ObjectEnd, nullptr); }
  bool BeginArray(const char* n, size_t& size) override {
    Push(_p, TapeKind::ArrayBegin, n).size = static_cast<uint32_t>(size);
    return true;
  }
  void EndArray() override { Push(_p, TapeKind::ArrayEnd, nullptr); }

 private:
  NodeProgram& _p;
  const std::unordered_map<const Node*, int32_t>& _nodes;
  const std::unordered_map<const Component*, int32_t>& _comps;
};

// Replays a component's tape into a fresh instance.
class Replayer : public FieldVisitor {
 public:
  // The two arrays run parallel to the program's nodes and components and must be filled
  // completely first, since a field may refer to any of them.
  Replayer(const NodeProgram& p, const ProgramComponent& c, Node* const* nodes, Component* const* comps)
      : _p(p), _pos(c.tapeBegin), _end(c.tapeEnd), _nodes(nodes), _comps(comps) {}
  bool Reading() const override { return true; }
  bool Failed() const { return _failed; }
  void Value(const char*, bool& v) override {
    if (auto* e = Take(TapeKind::Bool)) v = e->b;
  }
  void Value(const char*, int& v) override {
    if (auto* e = Take(TapeKind::Int)) v = e->i;
  }
  void Value(const char*, float& v) override {
    if (auto* e = Take(TapeKind::Float)) v = e->f[0];
  }
  void Value(const char*, std::string& v) override {
    if (auto* e = Take(TapeKind::String)) v = _p.strings[e->index];
  }
  void Value(const char*, Vec2& v) override {
    if (auto* e = Take(TapeKind::Vec2)) v = {e->f[0], e->f[1]};
  }
  void Value(const char*, Vec3& v) override {
    if (auto* e = Take(TapeKind::Vec3)) v = {e->f[0], e->f[1], e->f[2]};
  }
  void Value(const char*, Vec4& v) override {
    if (auto* e = Take(TapeKind::Vec4)) v = {e->f[0], e->f[1], e->f[2], e->f[3]};
  }
  void Value(const char*, Quat& v) override {
    if (auto* e = Take(TapeKind::Quat)) v = {e->f[0], e->f[1], e->f[2], e->f[3]};
  }
  void Value(const char*, Color& v) override {
    if (auto* e = Take(TapeKind::Color)) v = {e->f[0], e->f[1], e->f[2], e->f[3]};
  }
  void NodeRef(const char*, Ref<Node>& v) override {
    auto* e = Take(TapeKind::NodeRef);
    if (!e) return;
    if (e->index >= 0) {
      v = _nodes[e->index];
    } else if (e->index == -1) {
      v = nullptr;
    } else {
      // Undoes the coding from TapeWriter: -2 gives entry 0, -3 gives entry 1.
      v = _p.externalNodes[-e->index - 2];
    }
  }
  void ComponentRef(const char*, ComponentRefSlot slot) override {
    auto* e = Take(TapeKind::ComponentRef);
    if (!e) return;
    Component* c = nullptr;
    if (e->index >= 0) {
      c = _comps[e->index];
    } else if (e->index <= -2) {
      c = _p.externalComponents[-e->index - 2].Get();
    }
    // Null is assigned too, so a reference that a constructor had set is cleared when the tape
    // says null.
    slot.assign(slot.ref, c);
  }
  void AssetRef(const char*, AssetSlot slot) override {
    if (auto* e = Take(TapeKind::Asset)) slot.assign(slot.ptr, _p.assets[e->index]);
  }
  // False on a mismatch tells the caller not to enter the object.
  bool BeginObject(const char*) override { return Take(TapeKind::ObjectBegin) != nullptr; }
  void EndObject() override { Take(TapeKind::ObjectEnd); }
  bool BeginArray(const char*, size_t& size) override {
    auto* e = Take(TapeKind::ArrayBegin);
    if (!e) return false;
    size = e->size;
    return true;
  }
  void EndArray() override { Take(TapeKind::ArrayEnd); }

 private:
  // Hands out the next entry if its kind is the one asked for. Names are not compared, so only
  // order and kind must match. After the first mismatch nothing more is taken: later entries could
  // belong to other fields, and the remaining fields are better left at their defaults.
  const TapeEntry* Take(TapeKind k) {
    if (_failed) return nullptr;
    if (_pos >= _end || _p.tape[_pos].kind != k) {
      _failed = true;
      return nullptr;
    }
    return &_p.tape[_pos++];
  }
  const NodeProgram& _p;
  size_t _pos, _end;
  Node* const* _nodes;
  Component* const* _comps;
  bool _failed = false;
};

// Walks depth first, parent before children, and lists nodes and components without their fields.
// live[k] must stay the component behind p.components[k], so a skipped component is added to
// neither.
void CaptureWalk(const Node& n, int32_t parent, NodeProgram& p,
                 std::unordered_map<const Node*, int32_t>& nodeIndex,
                 std::unordered_map<const Component*, int32_t>& compIndex, std::vector<Component*>& live) {
  auto index = static_cast<int32_t>(p.nodes.size());
  ProgramNode pn;
  pn.name = n.Name();
  pn.tag = n.Tag();
  pn.layer = n.Layer();
  pn.active = n.ActiveSelf();
  pn.position = n.LocalPosition();
  pn.rotation = n.LocalRotation();
  pn.scale = n.LocalScale();
  pn.parent = parent;
  p.nodes.push_back(std::move(pn));
  nodeIndex[&n] = index;
  n.ForEachComponent([&](Component& c) {
    const ComponentRegistry::Entry* entry = ComponentRegistry::Find(c.TypeName());
    if (!entry) {
      // The registry entry supplies the create function and hooks that Build needs, so a component
      // without one cannot be rebuilt and is left out with a warning.
      Log::Warning("Assets", std::string("cannot copy unregistered component ") + c.TypeName() + " of '" +
                                 n.Name() + "'");
      return;
    }
    ProgramComponent pc;
    pc.type = TypeIndex(p, *entry);
    pc.node = index;
    pc.enabled = c.Enabled();
    compIndex[&c] = static_cast<int32_t>(p.components.size());
    p.components.push_back(pc);
    live.push_back(&c);
  });
  for (size_t i = 0; i < n.ChildCount(); ++i) CaptureWalk(*n.Child(i), index, p, nodeIndex, compIndex, live);
}

// Document paths of program nodes ("." is a template's root; "A/B[1]" the second B under A).
struct PathNamer {
  const NodeProgram& p;
  bool scene;
  std::vector<std::vector<int32_t>> children;
  std::vector<int32_t> tops;
  // Groups nodes by parent in index order, the sibling order that ResolveNode counts in, so a path
  // written here finds the same node again. Keeps a reference to the program, which must outlive
  // it.
  explicit PathNamer(const NodeProgram& prog, bool isScene)
      : p(prog), scene(isScene), children(prog.nodes.size()) {
    for (size_t i = 0; i < p.nodes.size(); ++i) {
      int32_t parent = p.nodes[i].parent;
      (parent >= 0 ? children[parent] : tops).push_back(static_cast<int32_t>(i));
    }
  }
  // Counts the earlier siblings of the same name. Among siblings B, A, B the last one is "B[1]",
  // while the first stays plain "B".
  std::string Segment(int32_t i) const {
    const auto& siblings = p.nodes[i].parent >= 0 ? children[p.nodes[i].parent] : tops;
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
    // Climbs from the node and puts each parent's segment in front. In a template the climb stops
    // below the root, so the root's name does not appear; in a scene the top-level name is part of
    // the path.
    for (int32_t n = i; n >= 0 && (scene || n != 0); n = p.nodes[n].parent)
      path = path.empty() ? Segment(n) : Segment(n) + "/" + path;
    return path;
  }
};

Json TapeToJson(const NodeProgram& p, const ProgramComponent& c, const PathNamer& names) {
  Json out = Json::object();
  out["type"] = p.types[c.type].name;
  if (!c.enabled) out["enabled"] = false;
  // The innermost open object or array is on top; the component object at the bottom is not
  // popped.
  std::vector<Json*> stack{&out};
  auto put = [&](const char* name, Json v) -> Json& {
    Json& top = *stack.back();
    // Array elements are appended and their names ignored; elsewhere the name becomes the key.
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
        // External targets have no path in this document, so they are written as null, as an empty
        // reference is.
        put(e.name, e.index >= 0 ? Json(names.Path(e.index)) : Json(nullptr));
        break;
      case TapeKind::ComponentRef:
        if (e.index >= 0) {
          const ProgramComponent& t = p.components[e.index];
          // A component on a template's root is written as ".:Light", a form that ResolveComponent
          // takes apart again at the colon.
          put(e.name, names.Path(t.node) + ":" + p.types[t.type].name);
        } else {
          put(e.name, nullptr);
        }
        break;
      case TapeKind::Asset: {
        const auto& a = p.assets[e.index];
        put(e.name, a && !a->AssetPath().empty() ? Json(a->AssetPath()) : Json(nullptr));
        break;
      }
      case TapeKind::ObjectBegin:
        // The pointer stays valid while it is on the stack, because nothing is added to the parent
        // until the matching end entry pops the child.
        stack.push_back(&put(e.name, Json::object()));
        break;
      case TapeKind::ArrayBegin:
        stack.push_back(&put(e.name, Json::array()));
        break;
      case TapeKind::ObjectEnd:
      case TapeKind::ArrayEnd:
        if (stack.size() > 1) stack.pop_back();
        break;
    }
  }
  return out;
}

// Members that hold the plain values tested below are left out to keep the document short; the
// name is written in any case. Components keep their program order.
Json NodeToJson(const NodeProgram& p, int32_t i, const PathNamer& names,
                const std::vector<std::vector<int32_t>>& compsOf) {
  const ProgramNode& n = p.nodes[i];
  Json j = Json::object();
  j["name"] = n.name;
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

size_t NodeProgram::TopLevelCount() const {
  size_t n = 0;
  for (const ProgramNode& node : nodes)
    if (node.parent < 0) ++n;
  return n;
}

// Expects an empty program, since the compiler's own lists start empty and are matched to it by
// index. There is no return value: a caller looks at out.errors, and a refused root leaves
// out.nodes empty.
void CompileTemplate(const Json& root, std::string_view source, std::string_view rootName, NodeProgram& out) {
  Compiler c{out, std::string(source), false, {}, {}, {}};
  c.CompileNode(root, "", -1, 0, rootName);
  c.CompileFields();
}

// The pointer says where the array sits in the larger document and serves only as a prefix in
// error messages. As in CompileTemplate, out must start empty.
void CompileScene(const Json& roots, std::string_view source, std::string_view pointer, NodeProgram& out) {
  Compiler c{out, std::string(source), true, {}, {}, {}};
  if (!roots.is_array()) {
    c.Error(std::string(pointer), "expected an array of nodes");
    return;
  }
  // Fields wait until the last root is compiled, so a component under one root can refer to a node
  // under another.
  for (size_t k = 0; k < roots.size(); ++k)
    c.CompileNode(roots[k], std::string(pointer) + "/" + std::to_string(k), -1, 0, {});
  c.CompileFields();
}

void CaptureNodes(const Node& root, NodeProgram& out) { CaptureRoots({&root}, out); }

// The roots share one index map, so references between them stay internal and follow the copies.
// out must be empty, because live[k] is matched with out.components[k] by position.
void CaptureRoots(const std::vector<const Node*>& roots, NodeProgram& out) {
  std::unordered_map<const Node*, int32_t> nodeIndex;
  std::unordered_map<const Component*, int32_t> compIndex;
  std::vector<Component*> live;
  for (const Node* root : roots) CaptureWalk(*root, -1, out, nodeIndex, compIndex, live);
  TapeWriter w(out, nodeIndex, compIndex);
  for (size_t k = 0; k < live.size(); ++k) {
    out.components[k].tapeBegin = static_cast<uint32_t>(out.tape.size());
    live[k]->VisitFields(w);
    out.components[k].tapeEnd = static_cast<uint32_t>(out.tape.size());
  }
}

// Works in four steps that must keep their order: create the nodes, attach the components, replay
// the fields, switch on the top-level nodes. Returns the first node, or null for an empty program
// or without an engine; other top-level nodes are built but not returned.
Node* Build(const NodeProgram& p, const BuildOptions& o) {
  Engine* engine = Engine::Current();
  if (!engine) {
    Log::Error("Assets", "cannot instantiate without a running engine");
    return nullptr;
  }
  if (p.nodes.empty()) return nullptr;
  // A parent decides the scene, and o.scene counts only without one. With neither, the active
  // scene is used.
  Scene* scene = o.parent ? o.parent->GetScene() : (o.scene ? o.scene : engine->ActiveScene());
  std::vector<Node*> nodes(p.nodes.size());
  std::vector<Component*> comps(p.components.size());

  for (size_t i = 0; i < p.nodes.size(); ++i) {
    const ProgramNode& pn = p.nodes[i];
    Node* n;
    if (pn.parent < 0) {
      n = engine->CreateNode(pn.name, o.parent, scene);
      // Held inactive while the tree is built, so no Awake runs before every node and field exists.
      n->SetActive(false);
      Vec3 pos = pn.position, scale = pn.scale;
      Quat rot = pn.rotation;
      // The stored pose is meant in world space here, so it is converted to the parent's space. A
      // scale of 2 under a parent scaled by 4 becomes 0.5; an axis where the parent's scale is 0
      // gets 0 instead of a division by zero.
      if (o.pose == BuildOptions::Pose::World && o.parent) {
        pos = o.parent->InverseTransformPoint(pn.position);
        rot = (o.parent->Rotation().Inverse() * pn.rotation).Normalized();
        Vec3 ps = o.parent->LossyScale();
        scale = {ps.x != 0 ? scale.x / ps.x : 0, ps.y != 0 ? scale.y / ps.y : 0,
                 ps.z != 0 ? scale.z / ps.z : 0};
      }
      n->SetLocalPose(pos, rot);
      n->SetLocalScale(scale);
      // Comes last, so it replaces the recorded position and rotation; the recorded scale stays.
      if (o.pose == BuildOptions::Pose::Explicit) n->SetPositionAndRotation(o.position, o.rotation);
    } else {
      // nodes[pn.parent] is already filled, as parents come first in the program. Children take
      // their recorded local pose whatever the pose option says.
      n = engine->CreateNode(pn.name, nodes[pn.parent], scene);
      if (!pn.active) n->SetActive(false);
      n->SetLocalPose(pn.position, pn.rotation);
      if (pn.scale != Vec3::One()) n->SetLocalScale(pn.scale);
    }
    if (pn.tag != n->Tag()) n->SetTag(pn.tag);
    if (pn.layer != 0) n->SetLayer(pn.layer);
    nodes[i] = n;
  }
  for (size_t k = 0; k < p.components.size(); ++k) {
    const ProgramComponent& pc = p.components[k];
    const ProgramType& t = p.types[pc.type];
    Component* c = nodes[pc.node]->Attach(t.create(), t.hooks);
    // Done while the tree is still held inactive, so the component is already disabled when its
    // node is switched on.
    if (!pc.enabled) c->SetEnabled(false);
    comps[k] = c;
  }
  for (size_t k = 0; k < p.components.size(); ++k) {
    Replayer r(p, p.components[k], nodes.data(), comps.data());
    comps[k]->VisitFields(r);
    // One component's mismatch does not stop the build; the others have their own tape ranges and
    // are replayed as usual.
    if (r.Failed())
      Log::Error("Assets", std::string("recorded fields of ") + comps[k]->TypeName() +
                               " do not match its field declaration; the rest keep their defaults");
  }
  // Top-level nodes recorded as inactive stay off. The rest are switched on one after another in
  // program order.
  for (size_t i = 0; i < p.nodes.size(); ++i)
    if (p.nodes[i].parent < 0 && p.nodes[i].active) nodes[i]->SetActive(true);
  return nodes[0];
}

// A scene becomes an array of its top-level nodes; otherwise only node 0 and what lies below it is
// written, as one object. An empty program gives an empty array or an empty object.
Json ProgramToJson(const NodeProgram& p, bool scene) {
  PathNamer names(p, scene);
  std::vector<std::vector<int32_t>> compsOf(p.nodes.size());
  // Sorts component indices by node once, so NodeToJson need not search the whole list for each
  // node.
  for (size_t k = 0; k < p.components.size(); ++k)
    compsOf[p.components[k].node].push_back(static_cast<int32_t>(k));
  if (scene) {
    Json roots = Json::array();
    for (int32_t t : names.tops) roots.push_back(NodeToJson(p, t, names, compsOf));
    return roots;
  }
  if (p.nodes.empty()) return Json::object();
  return NodeToJson(p, 0, names, compsOf);
}

}  // namespace zarn::detail
