// JSON for the engine and the game: parse helpers that never throw, the field visitors that read and
// write FieldVisitor declarations as JSON, and the object mapper for plain records
// (FromJson / ToJson over a type's VisitFields). Values map as: bool, int, float, string as JSON
// scalars; Vec2/Vec3/Vec4/Quat as arrays of numbers ([x, y, z]); Color as [r, g, b] / [r, g, b, a]
// or "#RRGGBB" / "#RRGGBBAA"; records as objects; vectors as arrays; assets as resource paths.
// Reading keeps the default of a missing member and reports a wrong type, naming the source and
// the JSON pointer of the value ("LevelJson/Catalogue: /Levels/2/Level: expected an integer").
#pragma once

#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/field_visitor.h"

namespace zarn {

// Insertion-ordered objects: documents keep the member order they were written in.
using Json = nlohmann::ordered_json;

/// What one parse accepts. Every file the game reads comes through ParseJson, so a hostile file can
/// neither exhaust memory nor overflow the stack of the recursive readers (and destructors) after it.
struct JsonLimits {
  size_t maxBytes = size_t{16} << 20;
  int maxDepth = 256;  ///< nested arrays and objects; real documents stay under 20
};

/// Parses `text` (comments allowed) within `limits`. On failure logs "[Json] <source>: <reason>",
/// fills `error` when given and returns false. Never throws.
bool ParseJson(std::string_view text, std::string_view source, Json& out, std::string* error = nullptr,
               const JsonLimits& limits = {});
/// The deepest nesting of arrays and objects in `text`, counting no brackets inside strings or
/// comments; stops counting once past `limit`. Cheap next to a parse, so a parser that must not
/// recurse past a limit runs it first.
int JsonNestingDepth(std::string_view text, int limit = std::numeric_limits<int>::max());
/// The same as an optional.
std::optional<Json> TryParseJson(std::string_view text, std::string_view source);
/// Compact (indent < 0) or indented text; never throws (invalid UTF-8 is replaced).
std::string DumpJson(const Json& json, int indent = -1);

/// Reads a FieldVisitor declaration from a JSON value. Errors are logged (one line each, under
/// `logSource`) and collected; the visit goes on with defaults.
class JsonReadVisitor : public FieldVisitor {
 public:
  struct Options {
    /// Members that no field claims are errors (templates, scenes) or ignored (plain records).
    bool unknownMembersAreErrors = false;
    /// Begin* on an absent member still returns true, visiting defaults (used to record them).
    bool visitAbsent = false;
    /// Log errors as they happen (off when the caller reports them itself).
    bool log = true;
  };
  /// `value` is the object whose members are the fields; `pointer` its JSON pointer in the file.
  JsonReadVisitor(const Json* value, std::string_view source, std::string pointer, Options options);

  bool Reading() const override { return true; }
  void Value(const char* name, bool& v) override;
  void Value(const char* name, int& v) override;
  void Value(const char* name, float& v) override;
  void Value(const char* name, std::string& v) override;
  void Value(const char* name, Vec2& v) override;
  void Value(const char* name, Vec3& v) override;
  void Value(const char* name, Vec4& v) override;
  void Value(const char* name, Quat& v) override;
  void Value(const char* name, Color& v) override;
  void NodeRef(const char* name, Ref<Node>& v) override;
  void ComponentRef(const char* name, ComponentRefSlot slot) override;
  void AssetRef(const char* name, AssetSlot slot) override;
  bool BeginObject(const char* name) override;
  void EndObject() override;
  bool BeginArray(const char* name, size_t& size) override;
  void EndArray() override;

  /// Reports members of the top object that no field claimed (when they are errors). Call once
  /// after the visit.
  void Finish();
  /// Marks a member of the current object as handled outside the field declaration.
  void Claim(std::string_view key);
  const std::vector<std::string>& Errors() const { return _errors; }
  /// "<source>: <pointer>/<name>: <message>", logged and collected.
  void Report(const char* name, std::string_view message);

 protected:
  /// The member `name` of the current object, or the next element of the current array; nullptr
  /// when absent (or inside an absent structure). Marks it claimed.
  const Json* Next(const char* name);
  /// The resource path or document path of a reference field: a string, or null for none.
  /// Returns false (reported) for any other JSON type.
  bool RefText(const char* name, const Json* j, std::string_view& out);

 private:
  struct Frame {
    const Json* value;  // object or array; nullptr inside an absent member
    const char* name;   // how the parent reached this frame (nullptr: by index)
    size_t index;
    size_t next = 0;  // next array element
    std::vector<std::string_view> claimed;
  };
  std::string PointerTo(const char* name) const;
  bool Enter(const char* name, bool array, size_t* size);
  void Leave();
  void CheckUnclaimed(const Frame& f);

  std::string _source;
  std::string _pointer;
  Options _options;
  std::vector<Frame> _frames;
  std::vector<std::string> _errors;
};

/// Writes a FieldVisitor declaration into a JSON object.
class JsonWriteVisitor : public FieldVisitor {
 public:
  explicit JsonWriteVisitor(Json& out);
  bool Reading() const override { return false; }
  void Value(const char* name, bool& v) override { Put(name, v); }
  void Value(const char* name, int& v) override { Put(name, v); }
  void Value(const char* name, float& v) override { Put(name, v); }
  void Value(const char* name, std::string& v) override { Put(name, v); }
  void Value(const char* name, Vec2& v) override { Put(name, Json::array({v.x, v.y})); }
  void Value(const char* name, Vec3& v) override { Put(name, Json::array({v.x, v.y, v.z})); }
  void Value(const char* name, Vec4& v) override { Put(name, Json::array({v.x, v.y, v.z, v.w})); }
  void Value(const char* name, Quat& v) override { Put(name, Json::array({v.x, v.y, v.z, v.w})); }
  void Value(const char* name, Color& v) override { Put(name, Json::array({v.r, v.g, v.b, v.a})); }
  /// Plain records have no document to point into: references are written as null unless a
  /// subclass knows the paths.
  void NodeRef(const char* name, Ref<Node>& v) override { Put(name, nullptr); }
  void ComponentRef(const char* name, ComponentRefSlot slot) override { Put(name, nullptr); }
  void AssetRef(const char* name, AssetSlot slot) override;
  bool BeginObject(const char* name) override;
  void EndObject() override;
  bool BeginArray(const char* name, size_t& size) override;
  void EndArray() override;

 protected:
  void Put(const char* name, Json value);

 private:
  std::vector<Json*> _stack;
};

/// Reads `json` into `out` (missing members keep their defaults, unknown ones are ignored).
/// False when anything was reported.
template <HasVisitFields T>
bool FromJson(const Json& json, T& out, std::string_view source) {
  JsonReadVisitor::Options options;
  JsonReadVisitor r(&json, source, "", options);
  if (!json.is_object()) {
    r.Report(nullptr, "expected an object");
    return false;
  }
  out.VisitFields(r);
  r.Finish();
  return r.Errors().empty();
}

template <HasVisitFields T>
bool FromJson(std::string_view text, T& out, std::string_view source) {
  Json json;
  if (!ParseJson(text, source, json)) return false;
  return FromJson(json, out, source);
}
template <HasVisitFields T>
bool FromJson(const std::string& text, T& out, std::string_view source) {
  return FromJson(std::string_view(text), out, source);
}

template <HasVisitFields T>
Json ToJsonTree(const T& value) {
  Json out = Json::object();
  JsonWriteVisitor w(out);
  // Visiting does not modify the value when the visitor writes.
  const_cast<T&>(value).VisitFields(w);
  return out;
}

/// Compact JSON, or indented with `indent` spaces.
template <HasVisitFields T>
std::string ToJson(const T& value, int indent = -1) {
  return DumpJson(ToJsonTree(value), indent);
}

}  // namespace zarn
