/*
 * Checks and parses JSON text, then moves data between JSON values and field declarations in both
 * directions. Parsing runs a size check, a bracket scan and the library parser in that order, and
 * turns a failure at any step into a log line, a null value and false. Both visitors keep a stack
 * whose bottom entry is the root value: Begin calls push, End calls pop, and each field is read
 * from or written to the top entry. The reader records a mistake with its location and carries on,
 * so one visit can collect several errors.
 */
#include "engine/assets/json.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/assets/resources.h"
#include "engine/log/log.h"

namespace zarn {

// Walks the text once without recursion, skipping strings and comments so that brackets inside
// them do not count. For {"a":[1,[2]]} the depth goes 1, 2, 3 and the result is 3; with a limit of
// 2 it returns 3 at the third opener. A result above the limit therefore means only "too deep",
// not the true depth.
int JsonNestingDepth(std::string_view text, int limit) {
  int depth = 0, deepest = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      size_t end = text.find("*/", i + 2);
      i = end == std::string_view::npos ? text.size() : end + 1;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      if (deepest > limit) return deepest;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

namespace {

// Shared exit for text rejected before parsing. It returns false so that callers can return its
// result directly, and resets out so that no earlier content passes for a parsed document.
bool Refuse(std::string_view source, std::string_view why, std::string* error, Json& out) {
  std::string line = std::string(source) + ": " + std::string(why);
  Log::Error("Json", line);
  if (error) *error = line;
  out = Json();
  return false;
}

}  // namespace

bool ParseJson(std::string_view text, std::string_view source, Json& out, std::string* error,
               const JsonLimits& limits) {
  if (text.size() > limits.maxBytes)
    return Refuse(source,
                  "too large (" + std::to_string(text.size()) + " bytes, at most " +
                      std::to_string(limits.maxBytes) + ")",
                  error, out);
  // Must come before the parse, which would already have built the deep tree. Passing maxDepth as
  // the scan's limit lets it stop at the first bracket too many.
  if (JsonNestingDepth(text, limits.maxDepth) > limits.maxDepth)
    return Refuse(source, "nested deeper than " + std::to_string(limits.maxDepth) + " levels", error, out);
  try {
    // The arguments after the range are: no callback, throw on errors, ignore comments. The throw
    // is what brings the library's message to the handler below.
    out = Json::parse(text.begin(), text.end(), nullptr, true, true);
    return true;
  } catch (const Json::exception& e) {
    std::string what = e.what();
    // "[json.exception.parse_error.101] parse error at line 1, ..." reads better without the tag.
    if (size_t close = what.find("] "); what.starts_with("[json.") && close != std::string::npos)
      what.erase(0, close + 2);
    std::string line = std::string(source) + ": " + what;
    Log::Error("Json", line);
    if (error) *error = line;
    // A throwing parse never reaches the assignment, so without this reset out would keep the
    // caller's old value.
    out = Json();
    return false;
  }
}

std::optional<Json> TryParseJson(std::string_view text, std::string_view source) {
  Json j;
  if (!ParseJson(text, source, j)) return std::nullopt;
  return j;
}

// The replace handler matters because the library's default throws on invalid UTF-8. The false
// before it leaves non-ASCII characters as they are instead of escaping them.
std::string DumpJson(const Json& json, int indent) {
  return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

// ---- reading -------------------------------------------------------------------------------

namespace {

// Accepts exactly n numbers and checks them all before writing any, so a failed call leaves out
// untouched. Callers rely on this to try a length of 4 and then 3 on the same buffer.
bool ReadFloats(const Json* j, float* out, size_t n) {
  if (!j->is_array() || j->size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (!(*j)[i].is_number()) return false;
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<float>((*j)[i].get<double>());
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads two hex digits per channel, with alpha staying 1 in the short form. "#FF8000" gives
// 255/255 = 1, 128/255 = about 0.502, 0 and alpha 1. The output is assigned only once every digit
// has proved valid.
bool ParseHexColor(const std::string& s, Color& out) {
  if (s.size() != 7 && s.size() != 9) return false;
  if (s[0] != '#') return false;
  float ch[4] = {1, 1, 1, 1};
  for (size_t i = 0; i + 1 < s.size(); i += 2) {
    int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
    if (hi < 0 || lo < 0) return false;
    ch[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  out = {ch[0], ch[1], ch[2], ch[3]};
  return true;
}

}  // namespace

JsonReadVisitor::JsonReadVisitor(const Json* value, std::string_view source, std::string pointer,
                                 Options options)
    : _source(source), _pointer(std::move(pointer)), _options(options) {
  _frames.push_back(Frame{value, nullptr, 0, 0, {}});
}

// Builds the location from the root pointer and the frames above it; the loop starts at 1 because
// _pointer already stands for the root frame. With no name and an array on top, it names the
// element last handed out: after two reads from "Points", next is 2 and the result ends in
// /Points/1.
std::string JsonReadVisitor::PointerTo(const char* name) const {
  std::string p = _pointer;
  for (size_t i = 1; i < _frames.size(); ++i) {
    p += '/';
    p += _frames[i].name ? std::string(_frames[i].name) : std::to_string(_frames[i].index);
  }
  const Frame& top = _frames.back();
  if (name) {
    p += '/';
    p += name;
  } else if (top.value && top.value->is_array() && top.next > 0) {
    p += '/';
    p += std::to_string(top.next - 1);
  }
  return p.empty() ? "/" : p;
}

void JsonReadVisitor::Report(const char* name, std::string_view message) {
  std::string line = _source + ": " + PointerTo(name) + ": " + std::string(message);
  if (_options.log) Log::Error("Assets", line);
  _errors.push_back(std::move(line));
}

// Arrays ignore the name and advance on each call, even past the end, so fields must be visited in
// element order. Objects are searched by name. A found member is claimed before its type is
// checked, so a wrong type is not also reported as an unknown field.
const Json* JsonReadVisitor::Next(const char* name) {
  Frame& f = _frames.back();
  if (!f.value) return nullptr;
  if (f.value->is_array()) {
    size_t i = f.next++;
    return i < f.value->size() ? &(*f.value)[i] : nullptr;
  }
  if (!name || !f.value->is_object()) return nullptr;
  auto it = f.value->find(name);
  if (it == f.value->end()) return nullptr;
  if (_options.unknownMembersAreErrors) f.claimed.emplace_back(it.key());
  return &*it;
}

// Only the view is stored, so the key's characters must stay alive until this frame has been
// checked.
void JsonReadVisitor::Claim(std::string_view key) {
  Frame& f = _frames.back();
  if (_options.unknownMembersAreErrors) f.claimed.push_back(key);
}

// A value of the wrong type is reported and then treated as absent. False means no frame was
// pushed, so the matching End call must be left out. With visitAbsent a frame without a value is
// pushed instead; lookups inside it find nothing, fields keep their defaults, and size stays as
// the caller set it.
bool JsonReadVisitor::Enter(const char* name, bool array, size_t* size) {
  const Json* j = Next(name);
  if (j && !(array ? j->is_array() : j->is_object())) {
    Report(name, array ? "expected an array" : "expected an object");
    j = nullptr;
  }
  if (!j && !_options.visitAbsent) return false;
  size_t index = 0;
  if (!name) {
    const Frame& top = _frames.back();
    // Next has already moved on, so the second element is entered with next at 2 and index 1. The
    // zero case covers parents that are not arrays and keeps the unsigned subtraction from
    // wrapping.
    index = top.next == 0 ? 0 : top.next - 1;
  }
  if (array && size && j) *size = j->size();
  _frames.push_back(Frame{j, name, index, 0, {}});
  return true;
}

void JsonReadVisitor::CheckUnclaimed(const Frame& f) {
  if (!_options.unknownMembersAreErrors || !f.value || !f.value->is_object()) return;
  for (auto it = f.value->begin(); it != f.value->end(); ++it) {
    bool claimed = false;
    for (std::string_view c : f.claimed)
      if (c == it.key()) {
        claimed = true;
        break;
      }
    if (!claimed) Report(it.key().c_str(), "unknown field");
  }
}

void JsonReadVisitor::Leave() {
  if (_frames.size() <= 1) return;
  // Checked before the pop, because Report takes the path from the frames still on the stack.
  CheckUnclaimed(_frames.back());
  _frames.pop_back();
}

// Closes frames left open, innermost first, then checks the root, which Leave never pops. The
// root's claims are cleared afterwards, so with unknown members as errors a second call would
// report every root member.
void JsonReadVisitor::Finish() {
  while (_frames.size() > 1) Leave();
  CheckUnclaimed(_frames.front());
  _frames.front().claimed.clear();
}

bool JsonReadVisitor::BeginObject(const char* name) { return Enter(name, false, nullptr); }
void JsonReadVisitor::EndObject() { Leave(); }
bool JsonReadVisitor::BeginArray(const char* name, size_t& size) { return Enter(name, true, &size); }
void JsonReadVisitor::EndArray() { Leave(); }

void JsonReadVisitor::Value(const char* name, bool& v) {
  const Json* j = Next(name);
  if (!j) return;
  if (j->is_boolean()) {
    v = j->get<bool>();
  } else {
    Report(name, "expected true or false");
  }
}

// The library stores non-negative and negative integers differently, so each kind gets its own
// range check. 3000000000 is reported as out of range, 3.0 is accepted as 3, and 2.5 is refused.
// On an error v keeps its value.
void JsonReadVisitor::Value(const char* name, int& v) {
  const Json* j = Next(name);
  if (!j) return;
  if (j->is_number_integer()) {
    if (j->is_number_unsigned()) {
      uint64_t u = j->get<uint64_t>();
      if (u <= static_cast<uint64_t>(std::numeric_limits<int>::max())) {
        v = static_cast<int>(u);
        return;
      }
    } else {
      int64_t i = j->get<int64_t>();
      if (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max()) {
        v = static_cast<int>(i);
        return;
      }
    }
    Report(name, "integer out of range");
    return;
  }
  if (j->is_number_float()) {
    double d = j->get<double>();
    // The range is tested before the cast because converting a double that does not fit an int is
    // undefined behaviour.
    if (std::floor(d) == d && d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()) {
      v = static_cast<int>(d);
      return;
    }
  }
  Report(name, "expected an integer");
}

void JsonReadVisitor::Value(const char* name, float& v) {
  const Json* j = Next(name);
  if (!j) return;
  if (j->is_number()) {
    v = static_cast<float>(j->get<double>());
  } else {
    Report(name, "expected a number");
  }
}

void JsonReadVisitor::Value(const char* name, std::string& v) {
  const Json* j = Next(name);
  if (!j) return;
  if (j->is_string()) {
    v = j->get_ref<const std::string&>();
  } else {
    Report(name, "expected a string");
  }
}

void JsonReadVisitor::Value(const char* name, Vec2& v) {
  const Json* j = Next(name);
  if (!j) return;
  float f[2];
  if (ReadFloats(j, f, 2)) {
    v = {f[0], f[1]};
  } else {
    Report(name, "expected an array of 2 numbers");
  }
}

void JsonReadVisitor::Value(const char* name, Vec3& v) {
  const Json* j = Next(name);
  if (!j) return;
  float f[3];
  if (ReadFloats(j, f, 3)) {
    v = {f[0], f[1], f[2]};
  } else {
    Report(name, "expected an array of 3 numbers");
  }
}

void JsonReadVisitor::Value(const char* name, Vec4& v) {
  const Json* j = Next(name);
  if (!j) return;
  float f[4];
  if (ReadFloats(j, f, 4)) {
    v = {f[0], f[1], f[2], f[3]};
  } else {
    Report(name, "expected an array of 4 numbers");
  }
}

// The element count picks the meaning: four numbers are the components, three are Euler degrees.
// [0, 0, 0, 2] has squared length 4 and is normalized.
void JsonReadVisitor::Value(const char* name, Quat& v) {
  const Json* j = Next(name);
  if (!j) return;
  float f[4];
  if (ReadFloats(j, f, 4)) {
    Quat q{f[0], f[1], f[2], f[3]};
    // Hand-written quaternions need not be unit length; saved ones are and must come back exactly.
    float lengthSq = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    v = std::fabs(lengthSq - 1) > 1e-5f ? q.Normalized() : q;
  } else if (ReadFloats(j, f, 3)) {
    v = Quat::Euler({f[0], f[1], f[2]});
  } else {
    Report(name, "expected a quaternion [x, y, z, w] or Euler degrees [x, y, z]");
  }
}

void JsonReadVisitor::Value(const char* name, Color& v) {
  const Json* j = Next(name);
  if (!j) return;
  float f[4];
  if (ReadFloats(j, f, 4)) {
    v = {f[0], f[1], f[2], f[3]};
  } else if (ReadFloats(j, f, 3)) {
    v = {f[0], f[1], f[2], 1};
  } else if (!(j->is_string() && ParseHexColor(j->get_ref<const std::string&>(), v))) {
    Report(name, "expected a colour [r, g, b, a] or \"#RRGGBBAA\"");
  }
}

// Needs a non-null j. JSON null yields an empty view, which the callers take as "clear the
// reference"; a string yields a view into the document, valid only while that document lives.
bool JsonReadVisitor::RefText(const char* name, const Json* j, std::string_view& out) {
  if (j->is_null()) {
    out = {};
    return true;
  }
  if (j->is_string()) {
    out = j->get_ref<const std::string&>();
    return true;
  }
  Report(name, "expected a path string or null");
  return false;
}

// This reader can only clear a reference. A real path is reported and v stays unchanged.
void JsonReadVisitor::NodeRef(const char* name, Ref<Node>& v) {
  const Json* j = Next(name);
  std::string_view path;
  if (!j || !RefText(name, j, path)) return;
  if (path.empty()) {
    v = nullptr;
    return;
  }
  Report(name, "node references need a template or scene document");
}

void JsonReadVisitor::ComponentRef(const char* name, ComponentRefSlot slot) {
  const Json* j = Next(name);
  std::string_view path;
  if (!j || !RefText(name, j, path)) return;
  if (path.empty()) {
    slot.assign(slot.ref, nullptr);
    return;
  }
  Report(name, "component references need a template or scene document");
}

void JsonReadVisitor::AssetRef(const char* name, AssetSlot slot) {
  const Json* j = Next(name);
  std::string_view path;
  if (!j || !RefText(name, j, path)) return;
  if (path.empty()) {
    slot.assign(slot.ptr, nullptr);
    return;
  }
  std::shared_ptr<Asset> asset = Resources::Load(path, *slot.type);
  if (!asset) {
    Report(name, "cannot load asset '" + std::string(path) + "'");
  } else if (!slot.assign(slot.ptr, std::move(asset))) {
    Report(name, "asset '" + std::string(path) + "' is of the wrong type");
  }
}

// ---- writing -------------------------------------------------------------------------------

JsonWriteVisitor::JsonWriteVisitor(Json& out) {
  // An existing object keeps its members, so a visit adds to it or overwrites. The stack points at
  // the caller's value, which must outlive the visitor.
  if (!out.is_object()) out = Json::object();
  _stack.push_back(&out);
}

// Arrays append and ignore the name; in an object, a value without a name is dropped.
void JsonWriteVisitor::Put(const char* name, Json value) {
  Json& top = *_stack.back();
  if (top.is_array()) {
    top.push_back(std::move(value));
  } else if (name) {
    top[name] = std::move(value);
  }
}

void JsonWriteVisitor::AssetRef(const char* name, AssetSlot slot) {
  Asset* a = slot.get(slot.ptr);
  // An asset without a path is written as null, just like no asset, since there is nothing to load
  // it by later.
  Put(name, a && !a->AssetPath().empty() ? Json(a->AssetPath()) : Json(nullptr));
}

bool JsonWriteVisitor::BeginObject(const char* name) {
  Json& top = *_stack.back();
  Json* child;
  if (top.is_array()) {
    top.push_back(Json::object());
    child = &top.back();
  } else {
    child = &(top[name ? name : ""] = Json::object());
  }
  // The pointer into the parent stays valid because writes go to the top entry only, so the parent
  // cannot grow and move its children until this one is popped.
  _stack.push_back(child);
  return true;
}

void JsonWriteVisitor::EndObject() {
  if (_stack.size() > 1) _stack.pop_back();
}

// The size is not used when writing; the array grows by one with each value put into it.
bool JsonWriteVisitor::BeginArray(const char* name, size_t& size) {
  Json& top = *_stack.back();
  Json* child;
  if (top.is_array()) {
    top.push_back(Json::array());
    child = &top.back();
  } else {
    child = &(top[name ? name : ""] = Json::array());
  }
  _stack.push_back(child);
  return true;
}

void JsonWriteVisitor::EndArray() {
  if (_stack.size() > 1) _stack.pop_back();
}

}  // namespace zarn
