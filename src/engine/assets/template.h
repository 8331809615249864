// Object templates: a node tree with components and their field values, read once from JSON into an
// in-memory form and instantiated any number of times without touching the JSON again.
//
// Document format (templates; a scene file holds {"roots": [node, ...]}). Every member is optional.
//   {
//     "name": "Ramp",                  // a template's root always carries its file's name
//     "tag": "ZarnObject", "layer": 8, "active": true,
//     "position": [0, 0, 2],
//     "rotation": [0, 90, 0],          // Euler degrees, or a quaternion [x, y, z, w]
//     "scale": [1, 1, 1],              // or one number for all axes
//     "components": [
//       {"type": "Spinner", "Speed": 90, "Axis": [0, 1, 0],
//        "Target": "Arm/Tip",           // node reference: a path from the root ("." is the root)
//        "Body": "Arm:Rigidbody",       // component reference: node path ":" type (type optional)
//        "Material": "Materials/Red",   // asset reference: a resource path
//        "enabled": false}              // "type" and "enabled" are the only reserved members
//     ],
//     "children": [{"name": "Arm", "children": [{"name": "Tip"}]},
//                  {"name": "Bit", "template": "LevelBits/Cube", "position": [1, 0, 0]}]
//   }
// A node with "template" starts as a copy of that template (its root's components and children
// come first); the node's own members override its root's values and add components and children.
// Saving writes the expanded tree.
// Paths go from the document's root ("A/B"); "B[1]" is the second child named B. In a scene, the
// first segment names a root. Comments are allowed. Unknown members and components, wrong types and
// broken references are load errors naming the file and the JSON pointer; loading goes on with
// defaults. A saved template writes every field of every component.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/json.h"
#include "engine/assets/node_program.h"
#include "engine/core/field_visitor.h"
#include "engine/core/node.h"

namespace zarn {

class Template : public Asset {
 public:
  /// Reads a template document; `name` names the root (the file name). nullptr when the text is not
  /// JSON or its root is not a node object; other errors are logged and collected in Errors().
  static std::shared_ptr<Template> Parse(std::string_view text, std::string_view source, std::string name);
  static std::shared_ptr<Template> FromJson(const Json& document, std::string_view source, std::string name);
  /// Records a live node tree as a template (tools, tests).
  static std::shared_ptr<Template> FromNode(const Node& root);

  const std::string& Name() const { return _name; }
  size_t NodeCount() const { return _program.nodes.size(); }
  size_t ComponentCount() const { return _program.components.size(); }
  const std::vector<std::string>& Errors() const { return _program.errors; }
  /// The document form; loading it again gives the same template.
  Json ToJson() const;
  std::string ToJsonText(int indent = 2) const { return DumpJson(ToJson(), indent); }

  /// The asset a field of the root's first component of `type` holds (nullptr: none). Assets are
  /// shared by every instance, so changing one here changes what the next instance shows.
  std::shared_ptr<Asset> RootAssetField(std::string_view type, std::string_view field) const;

  const detail::NodeProgram& Program() const { return _program; }

 private:
  std::string _name;
  detail::NodeProgram _program;
};

/// A new instance under `parent` (nullptr: a root of the active scene). With worldPositionStays the
/// template's root pose is taken as a world pose; otherwise as the local pose under `parent`.
Node* Instantiate(const Template& t, Node* parent = nullptr, bool worldPositionStays = false);
/// A new instance at a world position and rotation.
Node* Instantiate(const Template& t, Vec3 position, Quat rotation, Node* parent = nullptr);
/// A copy of a live tree with its components and field values. References inside the tree point
/// into the copy; references that leave it keep their targets. The copy keeps the original's name.
Node* Instantiate(const Node& original, Node* parent = nullptr, bool worldPositionStays = false);
Node* Instantiate(const Node& original, Vec3 position, Quat rotation, Node* parent = nullptr);

}  // namespace zarn
