/*
 * Writes a level as a .NET binary object graph and reads such graphs back without a .NET runtime.
 * Reading takes two passes because a record may refer to an id that appears later: Parse collects
 * the records by id and checks the references, and Resolve, which needs a successful Parse, walks
 * from the root to the level and its pieces. The content it yields keeps nulls as found, and
 * ToLevelMeta then refuses null pieces and null names. A caller's output is changed only when the
 * whole step succeeds; otherwise the error text is set.
 */
#include "game/levels/level_file_codec.h"

#include <limits>
#include <optional>
#include <unordered_map>

namespace zarn {
namespace {

// Record type codes.
enum : uint8_t {
  kHeader = 0,
  kClassWithId = 1,
  kSystemClassWithMembers = 2,
  kClassWithMembers = 3,
  kSystemClassWithMembersAndTypes = 4,
  kClassWithMembersAndTypes = 5,
  kObjectString = 6,
  kBinaryArray = 7,
  kMemberPrimitiveTyped = 8,
  kMemberReference = 9,
  kObjectNull = 10,
  kMessageEnd = 11,
  kLibrary = 12,
  kObjectNullMultiple256 = 13,
  kObjectNullMultiple = 14,
  kArraySingleObject = 16,
};

// Member and element kinds (BinaryTypeEnum).
enum : uint8_t {
  kTypePrimitive = 0,
  kTypeString = 1,
  kTypeObject = 2,
  kTypeSystemClass = 3,
  kTypeClass = 4,
  kTypeObjectArray = 5,
  kTypeStringArray = 6,
  kTypePrimitiveArray = 7,
};

// Primitive kinds that matter here (PrimitiveTypeEnum).
enum : uint8_t { kPrimChar = 3, kPrimDecimal = 5, kPrimInt32 = 8, kPrimNull = 17, kPrimString = 18 };

// Deepest nesting of inline records; a level graph needs four.
constexpr int kMaxDepth = 16;

constexpr std::string_view kListPrefix = "System.Collections.Generic.List`1[[";

// ---------------------------------------------------------------------------------------------
// Writer

class Writer {
 public:
  void U8(uint8_t b) { _out.push_back(b); }
  void I32(int32_t v) {
    auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) _out.push_back(static_cast<uint8_t>(u >> (8 * i)));
  }
  // The length goes first, seven bits per byte with the low bits leading, and the high bit says
  // that another byte follows. A length of 300 becomes 0xAC 0x02. The loop runs once even for an
  // empty string, which is written as a single zero byte.
  void Str(std::string_view s) {
    auto n = static_cast<uint32_t>(s.size());
    do {
      uint8_t b = n & 0x7F;
      n >>= 7;
      if (n) b |= 0x80;
      _out.push_back(b);
    } while (n);
    _out.insert(_out.end(), s.begin(), s.end());
  }
  std::vector<uint8_t> Take() { return std::move(_out); }

 private:
  std::vector<uint8_t> _out;
};

// ---------------------------------------------------------------------------------------------
// Reader: first every record by id, then the LevelMeta graph resolved from the root.

struct Slot {
  enum Kind : uint8_t { Null, Ref, Primitive };
  Kind kind = Null;
  uint8_t primType = 0;
  int32_t count = 1;  // slots a null run covers
  int32_t id = 0;     // Ref target
  int64_t value = 0;  // integer primitives
};

// What a class record declares about its members. The three lists run in parallel, and later
// records of the same class share one entry through Rec::meta.
struct ClassMeta {
  std::string name;
  std::vector<std::string> members;
  std::vector<uint8_t> types;      // BinaryTypeEnum per member
  std::vector<uint8_t> primTypes;  // PrimitiveTypeEnum for primitive members
};

struct Rec {
  enum Kind : uint8_t { Library, Class, String, Array };
  Kind kind = Library;
  size_t meta = 0;          // Class: index into metas
  std::string text;         // String
  std::vector<Slot> slots;  // Class: member values; Array: elements (null runs compressed)
  int32_t length = 0;       // Array
};

// Reads forward through a byte span it does not copy. Each reading method returns false after a
// failure, and the caller has to stop there, since the position may be in the middle of a record.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> b) : _b(b) {}

  bool Parse();
  bool Resolve(LevelFileContent& out);
  const std::string& Error() const { return _err; }

 private:
  // Only the first message is kept, so the error names the cause and not a later failure on the
  // way out. _failPos must be set before the call.
  bool Fail(const std::string& what) {
    if (_err.empty()) _err = "offset " + std::to_string(_failPos) + ": " + what;
    return false;
  }
  // _pos never passes the end, as each step forward is checked first, so the subtraction cannot
  // wrap.
  size_t Left() const { return _b.size() - _pos; }
  // Moves _failPos on each read, even one that succeeds. That is why the record methods set it
  // back to the record's start after their reads and before they report an error about the whole
  // record.
  bool Need(size_t n) {
    _failPos = _pos;
    if (Left() < n) return Fail("file ends inside a record");
    return true;
  }
  bool U8(uint8_t& v) {
    if (!Need(1)) return false;
    v = _b[_pos++];
    return true;
  }
  bool I32(int32_t& v) {
    if (!Need(4)) return false;
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(_b[_pos + i]) << (8 * i);
    _pos += 4;
    v = static_cast<int32_t>(u);
    return true;
  }
  bool Skip(size_t n) {
    if (!Need(n)) return false;
    _pos += n;
    return true;
  }
  bool Count(int32_t& v, const char* what) {
    size_t at = _pos;
    if (!I32(v)) return false;
    _failPos = at;
    if (v < 0) return Fail(std::string("negative ") + what);
    return true;
  }
  bool Str(std::string& s);
  bool Primitive(uint8_t type, Slot& out);
  bool TypeInfo(uint8_t type, uint8_t& prim);
  bool AddRecord(int32_t id, Rec rec);
  bool Value(int depth, bool inArray, Slot& out);
  bool ClassRecord(uint8_t code, int depth, int32_t& id);
  bool ArrayRecord(uint8_t code, int depth, int32_t& id);
  bool Library();

  // The pointer goes into _recs and is good only until the next AddRecord, which may move the
  // vector.
  const Rec* Find(int32_t id) const {
    auto it = _ids.find(id);
    return it == _ids.end() ? nullptr : &_recs[it->second];
  }
  const Slot* Member(const Rec& rec, std::string_view name) const;
  bool IsClass(const Rec* rec, std::string_view name) const;
  bool PieceAt(const Slot& slot, size_t index, std::optional<LevelFileContent::Piece>& out);

  std::span<const uint8_t> _b;
  size_t _pos = 0;
  size_t _failPos = 0;
  std::string _err;
  int32_t _rootId = 0;
  std::vector<Rec> _recs;
  std::vector<ClassMeta> _metas;
  std::unordered_map<int32_t, size_t> _ids;
};

bool Reader::Str(std::string& s) {
  size_t at = _pos;
  uint32_t n = 0;
  for (int i = 0;; ++i) {
    uint8_t b;
    if (!U8(b)) return false;
    // Four bytes give 28 bits and the fifth may add three more, so the largest length is
    // 0x7FFFFFFF. The limit on the fifth byte also refuses a further continuation bit, which ends
    // the loop at five bytes.
    if (i == 4 && b > 0x07) {
      _failPos = at;
      return Fail("string length is longer than five bytes");
    }
    n |= static_cast<uint32_t>(b & 0x7F) << (7 * i);
    if (!(b & 0x80)) break;
  }
  _failPos = at;
  if (n > Left()) return Fail("string of " + std::to_string(n) + " bytes runs past the end");
  s.assign(reinterpret_cast<const char*>(_b.data() + _pos), n);
  _pos += n;
  return true;
}

// Reads a value that has no record code of its own. Text, decimals and characters are only stepped
// over and leave the slot's value at 0, since the level graph takes its numbers from Int32
// members.
bool Reader::Primitive(uint8_t type, Slot& out) {
  out = Slot{};
  out.kind = Slot::Primitive;
  out.primType = type;
  // Bytes taken by each primitive type, by its code. A 0 marks a code that is refused or one whose
  // length varies and is handled before the lookup.
  static constexpr uint8_t kSizes[19] = {0, 1, 1, 0, 0, 0, 8, 2, 4, 8, 1, 4, 8, 8, 2, 4, 8, 0, 0};
  if (type == kPrimDecimal || type == kPrimString) {
    std::string ignored;
    return Str(ignored);
  }
  if (type == kPrimChar) {
    uint8_t lead;
    if (!U8(lead)) return false;
    // The first byte of a UTF-8 character tells how many follow: 0xE2 means two more. Bytes 0x80
    // to 0xBF cannot start a character and give 4, which is refused below.
    size_t more = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 4;
    if (more > 3) return Fail("bad character value");
    return Skip(more);
  }
  if (type >= 19 || kSizes[type] == 0) {
    _failPos = _pos;
    return Fail("unknown primitive type " + std::to_string(type));
  }
  size_t n = kSizes[type];
  if (!Need(n)) return false;
  uint64_t u = 0;
  for (size_t i = 0; i < n; ++i) u |= static_cast<uint64_t>(_b[_pos + i]) << (8 * i);
  _pos += n;
  // Sign extension makes the bytes FF FF FF FF read as -1 and not as 4294967295.
  if (n == 4) u = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(u)));
  out.value = static_cast<int64_t>(u);
  return true;
}

// Reads the extra data that follows the type bytes. Class names and library ids are read only to
// move past them; prim is set just for primitives and primitive arrays and is 0 otherwise.
bool Reader::TypeInfo(uint8_t type, uint8_t& prim) {
  prim = 0;
  std::string name;
  int32_t lib;
  switch (type) {
    case kTypePrimitive:
    case kTypePrimitiveArray:
      if (!U8(prim)) return false;
      if (prim == 0 || prim == 4 || prim >= kPrimNull)
        return Fail("unknown primitive type " + std::to_string(prim));
      return true;
    case kTypeString:
    case kTypeObject:
    case kTypeObjectArray:
    case kTypeStringArray:
      return true;
    case kTypeSystemClass:
      return Str(name);
    case kTypeClass:
      return Str(name) && I32(lib);
    default:
      return Fail("unknown member type " + std::to_string(type));
  }
}

bool Reader::AddRecord(int32_t id, Rec rec) {
  if (id == 0) return Fail("object id 0");
  if (_ids.count(id)) return Fail("duplicate id " + std::to_string(id));
  _ids.emplace(id, _recs.size());
  _recs.push_back(std::move(rec));
  return true;
}

bool Reader::Library() {
  size_t at = _pos;
  int32_t id;
  Rec rec;
  if (!I32(id) || !Str(rec.text)) return false;
  _failPos = at;
  return AddRecord(id, std::move(rec));
}

// One member value or array element that is not an inline primitive: a reference, a null (runs only
// inside arrays) or a whole record written in place.
bool Reader::Value(int depth, bool inArray, Slot& out) {
  // Records inside records are read by recursion, so the depth is limited to protect the stack.
  if (depth > kMaxDepth) return Fail("records nested too deeply");
  out = Slot{};
  for (;;) {
    size_t at = _pos;
    uint8_t code;
    if (!U8(code)) return false;
    _failPos = at;
    switch (code) {
      // A library may be declared just before the record that uses it. It is not a value, so the
      // loop goes on to the next code.
      case kLibrary:
        if (!Library()) return false;
        continue;
      case kObjectNull:
        return true;
      case kObjectNullMultiple256:
      case kObjectNullMultiple: {
        if (!inArray) return Fail("null run outside an array");
        if (code == kObjectNullMultiple256) {
          uint8_t n;
          if (!U8(n)) return false;
          out.count = n;
        } else if (!Count(out.count, "null count")) {
          return false;
        }
        return true;
      }
      case kMemberReference:
        out.kind = Slot::Ref;
        return I32(out.id);
      case kMemberPrimitiveTyped: {
        uint8_t prim;
        if (!U8(prim)) return false;
        return Primitive(prim, out);
      }
      case kObjectString: {
        Rec rec;
        rec.kind = Rec::String;
        if (!I32(out.id) || !Str(rec.text)) return false;
        _failPos = at;
        // An inline string is stored like any other record and the slot only refers to it, so
        // Resolve treats inline and referenced strings alike.
        out.kind = Slot::Ref;
        return AddRecord(out.id, std::move(rec));
      }
      case kClassWithId:
      case kClassWithMembersAndTypes:
      case kSystemClassWithMembersAndTypes:
        out.kind = Slot::Ref;
        return ClassRecord(code, depth + 1, out.id);
      case kBinaryArray:
      case kArraySingleObject:
        out.kind = Slot::Ref;
        return ArrayRecord(code, depth + 1, out.id);
      default:
        return Fail("unexpected record type " + std::to_string(code) + " in a value");
    }
  }
}

bool Reader::ClassRecord(uint8_t code, int depth, int32_t& id) {
  size_t at = _pos - 1;
  Rec rec;
  rec.kind = Rec::Class;
  // A record of this type has no member list and borrows the one of an earlier record, so that
  // record has to be in the table already.
  if (code == kClassWithId) {
    int32_t metaId;
    if (!I32(id) || !I32(metaId)) return false;
    const Rec* source = Find(metaId);
    _failPos = at;
    if (!source || source->kind != Rec::Class)
      return Fail("class metadata " + std::to_string(metaId) + " not found");
    rec.meta = source->meta;
  } else {
    ClassMeta meta;
    int32_t n;
    if (!I32(id) || !Str(meta.name) || !Count(n, "member count")) return false;
    // Each member costs at least a name byte and a type byte.
    if (static_cast<size_t>(n) > Left() / 2)
      return Fail("member count " + std::to_string(n) + " exceeds the file");
    // The names of all members come first, then all type bytes, then the extra type data, so three
    // loops are needed.
    for (int32_t i = 0; i < n; ++i) {
      meta.members.emplace_back();
      if (!Str(meta.members.back())) return false;
    }
    for (int32_t i = 0; i < n; ++i) {
      uint8_t t;
      if (!U8(t)) return false;
      meta.types.push_back(t);
    }
    for (int32_t i = 0; i < n; ++i) {
      uint8_t prim;
      if (!TypeInfo(meta.types[i], prim)) return false;
      meta.primTypes.push_back(prim);
    }
    // System classes carry no library id; for the others the library has to be declared before
    // this point.
    if (code == kClassWithMembersAndTypes) {
      int32_t lib;
      if (!I32(lib)) return false;
      const Rec* l = Find(lib);
      if (!l || l->kind != Rec::Library) return Fail("library " + std::to_string(lib) + " not declared");
    }
    rec.meta = _metas.size();
    _metas.push_back(std::move(meta));
  }
  // By index: a nested class record appends to _metas, which may move it.
  for (size_t i = 0; i < _metas[rec.meta].members.size(); ++i) {
    Slot slot;
    const uint8_t type = _metas[rec.meta].types[i], prim = _metas[rec.meta].primTypes[i];
    // Primitive members are bare values without a record code, while other members begin with one.
    bool ok = type == kTypePrimitive ? Primitive(prim, slot) : Value(depth, false, slot);
    if (!ok) return false;
    rec.slots.push_back(slot);
  }
  _failPos = at;
  return AddRecord(id, std::move(rec));
}

bool Reader::ArrayRecord(uint8_t code, int depth, int32_t& id) {
  size_t at = _pos - 1;
  Rec rec;
  rec.kind = Rec::Array;
  uint8_t elemType = kTypeObject;
  uint8_t prim = 0;
  if (code == kBinaryArray) {
    uint8_t arrayType;
    int32_t rank;
    if (!I32(id) || !U8(arrayType) || !I32(rank)) return false;
    _failPos = at;
    if (arrayType != 0) return Fail("array kind " + std::to_string(arrayType) + " is not a single array");
    if (rank != 1) return Fail("array of rank " + std::to_string(rank));
    if (!Count(rec.length, "array length") || !U8(elemType) || !TypeInfo(elemType, prim)) return false;
  } else if (!I32(id) || !Count(rec.length, "array length")) {
    return false;
  }
  // A null run fills several elements with one slot: an array of 200 nulls takes a single slot
  // with count 200. Later code has to add up the counts to find an element's index.
  for (int64_t filled = 0; filled < rec.length;) {
    Slot slot;
    bool ok = elemType == kTypePrimitive ? Primitive(prim, slot) : Value(depth, true, slot);
    if (!ok) return false;
    // In an array of 10 with 8 filled, a run of 3 is refused, as is a run of 0.
    if (slot.count < 1 || slot.count > rec.length - filled) return Fail("null run past the array's end");
    filled += slot.count;
    rec.slots.push_back(slot);
  }
  _failPos = at;
  return AddRecord(id, std::move(rec));
}

bool Reader::Parse() {
  uint8_t code;
  int32_t headerId, major, minor;
  if (!U8(code)) return false;
  if (code != kHeader) return Fail("no header record at the start");
  if (!I32(_rootId) || !I32(headerId) || !I32(major) || !I32(minor)) return false;
  if (major != 1 || minor != 0) {
    // The version begins after the code byte and two four-byte ids, at offset 1 + 4 + 4.
    _failPos = 9;
    return Fail("format version " + std::to_string(major) + "." + std::to_string(minor));
  }
  for (;;) {
    size_t at = _pos;
    if (Left() == 0) {
      _failPos = at;
      return Fail("no end record");
    }
    U8(code);
    int32_t id;
    bool ok;
    switch (code) {
      case kMessageEnd:
        ok = true;
        break;
      case kLibrary:
        ok = Library();
        break;
      case kClassWithId:
      case kClassWithMembersAndTypes:
      case kSystemClassWithMembersAndTypes:
        ok = ClassRecord(code, 0, id);
        break;
      case kBinaryArray:
      case kArraySingleObject:
        ok = ArrayRecord(code, 0, id);
        break;
      case kObjectString: {
        Rec rec;
        rec.kind = Rec::String;
        // The comma sets _failPos after the reads have moved it, so a bad id is reported at the
        // record's start.
        ok = I32(id) && Str(rec.text) && (_failPos = at, AddRecord(id, std::move(rec)));
        break;
      }
      default:
        _failPos = at;
        ok = Fail(code == kHeader ? "second header record"
                  : code == kSystemClassWithMembers || code == kClassWithMembers
                      ? "class record without member types"
                      : "unexpected record type " + std::to_string(code));
    }
    if (!ok) return false;
    if (code == kMessageEnd) break;
  }
  // This has to wait for the end record because references may point forward: EncodeLevelFile
  // itself mentions array 3 before writing it. Afterwards a Ref slot is sure to lead to a class,
  // string or array.
  for (const Rec& r : _recs) {
    for (const Slot& s : r.slots) {
      if (s.kind != Slot::Ref) continue;
      const Rec* target = Find(s.id);
      _failPos = _pos;
      if (!target) return Fail("reference to missing id " + std::to_string(s.id));
      if (target->kind == Rec::Library) return Fail("reference to library " + std::to_string(s.id));
    }
  }
  return true;
}

// Slots and members have the same order and length, so an index in one is good for the other. The
// 17 extra characters are the opening '<' and the 16 of ">k__BackingField", so the field for Name
// has 4 + 17 = 21.
const Slot* Reader::Member(const Rec& rec, std::string_view name) const {
  const ClassMeta& meta = _metas[rec.meta];
  for (size_t i = 0; i < meta.members.size(); ++i) {
    std::string_view m = meta.members[i];
    // Auto-properties serialise as their backing field, "<Name>k__BackingField".
    if (m == name || (m.size() == name.size() + 17 && m.front() == '<' && m.substr(1, name.size()) == name &&
                      m.substr(name.size() + 1) == ">k__BackingField"))
      return &rec.slots[i];
  }
  return nullptr;
}

bool Reader::IsClass(const Rec* rec, std::string_view name) const {
  if (!rec || rec->kind != Rec::Class) return false;
  std::string_view n = _metas[rec->meta].name;
  // The dot check accepts a class in a namespace, such as "Game.LevelMeta" for "LevelMeta", but
  // not "OldLevelMeta".
  return n == name || (n.size() > name.size() && n.ends_with(name) && n[n.size() - name.size() - 1] == '.');
}

// A null element succeeds and leaves out empty, and a null Name leaves the name unset; ToLevelMeta
// decides later whether that is acceptable. A wrong type fails at once.
bool Reader::PieceAt(const Slot& slot, size_t index, std::optional<LevelFileContent::Piece>& out) {
  std::string at = "piece " + std::to_string(index) + ": ";
  out.reset();
  if (slot.kind == Slot::Null) return true;
  if (slot.kind != Slot::Ref) return Fail(at + "not an object");
  const Rec* piece = Find(slot.id);
  if (!IsClass(piece, "LevelPieceMeta")) return Fail(at + "not a LevelPieceMeta");
  const Slot* name = Member(*piece, "Name");
  const Slot* diff = Member(*piece, "DiffIndex");
  if (!name || !diff) return Fail(at + "missing Name or DiffIndex");
  const Rec* text = name->kind == Slot::Ref ? Find(name->id) : nullptr;
  if (name->kind != Slot::Null && (!text || text->kind != Rec::String))
    return Fail(at + "Name is not a string");
  if (diff->kind != Slot::Primitive || diff->primType != kPrimInt32)
    return Fail(at + "DiffIndex is not an Int32");
  out.emplace();
  if (text) out->Name = text->text;
  out->DiffIndex = static_cast<int>(diff->value);
  return true;
}

bool Reader::Resolve(LevelFileContent& out) {
  _failPos = _pos;
  const Rec* root = Find(_rootId);
  if (!IsClass(root, "LevelMeta"))
    return Fail("root object " + std::to_string(_rootId) + " is not a LevelMeta");
  const Slot* level = Member(*root, "Level");
  const Slot* pieces = Member(*root, "Pieces");
  if (!level || !pieces) return Fail("LevelMeta without Level or Pieces");
  if (level->kind != Slot::Primitive || level->primType != kPrimInt32) return Fail("Level is not an Int32");
  LevelFileContent result;
  result.Level = static_cast<int>(level->value);
  // Pieces may be an array or a list object. A null leaves result.Pieces unset, which is kept
  // apart from an empty array.
  if (pieces->kind == Slot::Ref) {
    result.Pieces.emplace();
    const Rec* items = Find(pieces->id);
    int64_t count = 0;
    if (items && items->kind == Rec::Class && _metas[items->meta].name.starts_with(kListPrefix)) {
      const Slot* array = Member(*items, "_items");
      const Slot* size = Member(*items, "_size");
      if (!array || !size || size->kind != Slot::Primitive || size->primType != kPrimInt32)
        return Fail("Pieces list without _items or _size");
      // A list's array can be longer than the list: with 8 items and a _size of 5, only the first
      // five are pieces. An empty list may have a null _items.
      count = size->value;
      items = array->kind == Slot::Ref ? Find(array->id) : nullptr;
      if (count != 0 && (!items || items->kind != Rec::Array))
        return Fail("Pieces list _items is not an array");
      if (count < 0 || (items && count > items->length)) return Fail("Pieces list _size is out of range");
    } else if (items && items->kind == Rec::Array) {
      count = items->length;
    } else {
      return Fail("Pieces is neither an array nor a list");
    }
    int64_t index = 0;
    for (size_t s = 0; items && s < items->slots.size() && index < count; ++s) {
      const Slot& slot = items->slots[s];
      // Spreads a null run back into single elements and stops within a run when count is reached.
      for (int32_t k = 0; k < slot.count && index < count; ++k, ++index) {
        result.Pieces->emplace_back();
        if (!PieceAt(slot, static_cast<size_t>(index), result.Pieces->back())) return false;
      }
    }
  } else if (pieces->kind != Slot::Null) {
    return Fail("Pieces is not an object");
  }
  out = std::move(result);
  return true;
}

}  // namespace

std::vector<uint8_t> EncodeLevelFile(const LevelMeta& level) {
  // Ids as a .NET writer assigns them: root 1, library 2, array 3, the elements 4.., their names after.
  const auto n = static_cast<int32_t>(level.Pieces.size());
  Writer w;
  w.U8(kHeader);
  w.I32(1);
  w.I32(-1);
  w.I32(1);
  w.I32(0);
  w.U8(kLibrary);
  w.I32(2);
  w.Str(kLevelFileLibraryName);
  w.U8(kClassWithMembersAndTypes);
  w.I32(1);
  w.Str("LevelMeta");
  w.I32(2);
  w.Str("Level");
  w.Str("Pieces");
  w.U8(kTypePrimitive);
  w.U8(kTypeClass);
  w.U8(kPrimInt32);
  w.Str("LevelPieceMeta[]");
  // The first 2 completes the type data of Pieces, and the second names the library of LevelMeta
  // itself.
  w.I32(2);
  w.I32(2);
  w.I32(level.Level);
  w.U8(kMemberReference);
  w.I32(3);
  w.U8(kBinaryArray);
  w.I32(3);
  w.U8(0);
  w.I32(1);
  w.I32(n);
  w.U8(kTypeClass);
  w.Str("LevelPieceMeta");
  w.I32(2);
  for (int32_t k = 0; k < n; ++k) {
    w.U8(kMemberReference);
    w.I32(4 + k);
  }
  for (int32_t k = 0; k < n; ++k) {
    const LevelPieceMeta& piece = level.Pieces[static_cast<size_t>(k)];
    // Only the first piece describes the class; the others give id 4 as the source of their
    // members. With no pieces the loop is skipped and the file holds an empty array.
    if (k == 0) {
      w.U8(kClassWithMembersAndTypes);
      w.I32(4);
      w.Str("LevelPieceMeta");
      w.I32(2);
      w.Str("Name");
      w.Str("DiffIndex");
      w.U8(kTypeString);
      w.U8(kTypePrimitive);
      w.U8(kPrimInt32);
      w.I32(2);
    } else {
      w.U8(kClassWithId);
      w.I32(4 + k);
      w.I32(4);
    }
    w.U8(kObjectString);
    // With three pieces the pieces have ids 4 to 6 and the names 7 to 9, so the two ranges never
    // meet.
    w.I32(4 + n + k);
    w.Str(piece.Name);
    w.I32(piece.DiffIndex);
  }
  w.U8(kMessageEnd);
  return w.Take();
}

bool ReadLevelFileContent(std::span<const uint8_t> bytes, LevelFileContent& out, std::string& error) {
  Reader reader(bytes);
  if (reader.Parse() && reader.Resolve(out)) return true;
  error = reader.Error();
  return false;
}

bool ToLevelMeta(const LevelFileContent& content, LevelMeta& out, std::string& error) {
  LevelMeta level;
  level.Level = content.Level;
  // A level whose Pieces is null converts to one with no pieces; LevelCreator then generates such
  // a level again.
  if (content.Pieces) {
    for (size_t i = 0; i < content.Pieces->size(); ++i) {
      const std::optional<LevelFileContent::Piece>& p = (*content.Pieces)[i];
      if (!p || !p->Name) {
        error = "piece " + std::to_string(i) + (p ? " has no name" : " is null");
        return false;
      }
      level.Pieces.emplace_back(*p->Name, p->DiffIndex);
    }
  }
  out = std::move(level);
  return true;
}

Json LevelFileContentJson(const LevelFileContent& content) {
  // Stays null when the file had no Pieces object, so the output tells that apart from an empty
  // list.
  Json pieces = nullptr;
  if (content.Pieces) {
    pieces = Json::array();
    for (const std::optional<LevelFileContent::Piece>& p : *content.Pieces) {
      if (!p) {
        pieces.push_back(nullptr);
        continue;
      }
      Json piece = Json::object();
      piece["Name"] = p->Name ? Json(*p->Name) : Json(nullptr);
      piece["DiffIndex"] = p->DiffIndex;
      pieces.push_back(std::move(piece));
    }
  }
  Json doc = Json::object();
  doc["Level"] = content.Level;
  doc["Pieces"] = std::move(pieces);
  return doc;
}

bool DecodeLevelFile(std::span<const uint8_t> bytes, LevelMeta& out, std::string& error) {
  LevelFileContent content;
  return ReadLevelFileContent(bytes, content, error) && ToLevelMeta(content, out, error);
}

}  // namespace zarn
