// The in-memory form of a node tree that templates, scenes and clones instantiate from: the nodes in
// pre-order, their components, and every component's field values recorded once as a flat tape in
// declaration order. Instantiating replays the tape into fresh components, so no JSON is looked at
// per instance; references are indices into the instance's own nodes and components.
// Internal to the assets module.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/json.h"
#include "engine/core/component.h"
#include "engine/core/node.h"

namespace zarn::detail {

enum class TapeKind : uint8_t {
  Bool,
  Int,
  Float,
  String,
  Vec2,
  Vec3,
  Vec4,
  Quat,
  Color,
  NodeRef,
  ComponentRef,
  Asset,
  ObjectBegin,
  ObjectEnd,
  ArrayBegin,
  ArrayEnd
};

struct TapeEntry {
  TapeKind kind;
  const char* name;  // the field's name as declared (nullptr for array elements)
  union {
    bool b;
    int i;
    float f[4];
    // NodeRef / ComponentRef: >= 0 a node / component of the program, -1 none, <= -2 an outside
    // target (-index - 2 into the externals). String, Asset: index into strings / assets.
    int32_t index;
    uint32_t size;  // ArrayBegin
  };
};

struct ProgramType {
  std::string name;
  std::function<std::unique_ptr<Component>()> create;
  uint32_t hooks = 0;
};

struct ProgramNode {
  std::string name;
  std::string tag = "Untagged";
  int layer = 0;
  bool active = true;
  Vec3 position;
  Quat rotation;
  Vec3 scale = Vec3::One();
  int32_t parent = -1;  // program index; -1 for a top-level node
};

struct ProgramComponent {
  uint32_t type = 0;
  int32_t node = 0;
  uint32_t tapeBegin = 0, tapeEnd = 0;
  bool enabled = true;
};

struct NodeProgram {
  std::vector<ProgramNode> nodes;            // pre-order: a parent comes before its children
  std::vector<ProgramComponent> components;  // grouped by node, in node order
  std::vector<ProgramType> types;
  std::vector<TapeEntry> tape;
  std::vector<std::string> strings;
  std::vector<std::shared_ptr<Asset>> assets;
  std::vector<Ref<Node>> externalNodes;
  std::vector<Ref<Component>> externalComponents;
  std::vector<std::string> errors;
  size_t TopLevelCount() const;
};

/// A template document (one root object) or a scene document's "roots" array. Errors are logged
/// and collected in `out.errors`; what can be read is kept.
void CompileTemplate(const Json& root, std::string_view source, std::string_view rootName, NodeProgram& out);
void CompileScene(const Json& roots, std::string_view source, std::string_view pointer, NodeProgram& out);

/// Records a live subtree; references that leave it keep pointing at their original targets.
void CaptureNodes(const Node& root, NodeProgram& out);
/// Several top-level trees into one program (a scene's roots), references between them kept.
void CaptureRoots(const std::vector<const Node*>& roots, NodeProgram& out);

struct BuildOptions {
  Node* parent = nullptr;
  Scene* scene = nullptr;  // when parent is null; default the active scene
  /// Top-level pose: Local (the program's local pose under parent), World (the program's pose kept
  /// as a world pose), Explicit (position and rotation below, in world space).
  enum class Pose { Local, World, Explicit } pose = Pose::Local;
  Vec3 position;
  Quat rotation;
};

/// Builds every top-level node of the program (each with its subtree); returns the first. Fields
/// are set before any Awake, and all Awake / OnEnable run after the whole tree exists.
Node* Build(const NodeProgram& program, const BuildOptions& options);

/// The document form: a node object (template) or an array of node objects (scene).
Json ProgramToJson(const NodeProgram& program, bool scene);

}  // namespace zarn::detail
