/*
 * Turns template documents and live node trees into an in-memory node program, and builds
 * instances from such programs. Parse feeds FromJson, which compiles a document, while FromNode
 * captures an existing tree. Each Instantiate overload fills in BuildOptions and ends in
 * detail::Build; the two that copy a live node first capture it into a temporary program of their
 * own.
 */
#include "engine/assets/template.h"

#include "engine/log/log.h"

namespace zarn {

std::shared_ptr<Template> Template::Parse(std::string_view text, std::string_view source, std::string name) {
  Json doc;
  if (!ParseJson(text, source, doc)) return nullptr;
  return FromJson(doc, source, std::move(name));
}

std::shared_ptr<Template> Template::FromJson(const Json& document, std::string_view source,
                                             std::string name) {
  if (!document.is_object()) {
    Log::Error("Assets", std::string(source) + ": /: a template is one node object");
    return nullptr;
  }
  auto t = std::make_shared<Template>();
  // The caller's name wins. An empty one falls back to the document's "name" if that is a string,
  // and then to "Template".
  if (name.empty()) {
    auto n = document.find("name");
    name = n != document.end() && n->is_string() ? n->get<std::string>() : std::string("Template");
  }
  t->_name = std::move(name);
  // The template is returned whatever the compile step runs into, so callers find content errors
  // through Errors() and not through nullptr.
  detail::CompileTemplate(document, source, t->_name, t->_program);
  return t;
}

std::shared_ptr<Template> Template::FromNode(const Node& root) {
  auto t = std::make_shared<Template>();
  t->_name = root.Name();
  detail::CaptureNodes(root, t->_program);
  return t;
}

Json Template::ToJson() const { return detail::ProgramToJson(_program, false); }

Node* Instantiate(const Template& t, Node* parent, bool worldPositionStays) {
  detail::BuildOptions o;
  o.parent = parent;
  o.pose = worldPositionStays ? detail::BuildOptions::Pose::World : detail::BuildOptions::Pose::Local;
  return detail::Build(t.Program(), o);
}

Node* Instantiate(const Template& t, Vec3 position, Quat rotation, Node* parent) {
  detail::BuildOptions o;
  o.parent = parent;
  o.pose = detail::BuildOptions::Pose::Explicit;
  o.position = position;
  o.rotation = rotation;
  return detail::Build(t.Program(), o);
}

Node* Instantiate(const Node& original, Node* parent, bool worldPositionStays) {
  detail::NodeProgram p;
  detail::CaptureNodes(original, p);
  detail::BuildOptions o;
  o.parent = parent;
  o.scene = original.GetScene();
  if (worldPositionStays) {
    // The copy keeps the original's world pose wherever it is put.
    p.nodes[0].position = original.Position();
    p.nodes[0].rotation = original.Rotation();
    p.nodes[0].scale = original.LossyScale();
    o.pose = detail::BuildOptions::Pose::World;
  }
  return detail::Build(p, o);
}

Node* Instantiate(const Node& original, Vec3 position, Quat rotation, Node* parent) {
  detail::NodeProgram p;
  detail::CaptureNodes(original, p);
  detail::BuildOptions o;
  o.parent = parent;
  o.scene = original.GetScene();
  o.pose = detail::BuildOptions::Pose::Explicit;
  o.position = position;
  o.rotation = rotation;
  return detail::Build(p, o);
}

// Takes the first component of this type on node 0, the root, and searches only its slice of the
// tape. A second root component of the same type is not consulted, even when the first lacks the
// field.
std::shared_ptr<Asset> Template::RootAssetField(std::string_view type, std::string_view field) const {
  for (const detail::ProgramComponent& c : _program.components) {
    if (c.node != 0 || _program.types[c.type].name != type) continue;
    for (uint32_t i = c.tapeBegin; i < c.tapeEnd; ++i) {
      const detail::TapeEntry& e = _program.tape[i];
      // The index is signed and must be checked before the cast: -1 would become a huge position
      // in the asset table.
      if (e.kind == detail::TapeKind::Asset && e.name && e.index >= 0 && field == e.name)
        return _program.assets[static_cast<size_t>(e.index)];
    }
    return nullptr;
  }
  return nullptr;
}

}  // namespace zarn
