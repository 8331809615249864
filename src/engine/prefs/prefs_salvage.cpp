#include "engine/prefs/prefs_salvage.h"

#include <cstdint>

#include "engine/assets/json.h"
#include "engine/core/utf8.h"

namespace zarn {
namespace {

// Values nested deeper are no store entry; their parse would only cost stack.
constexpr int kMaxValueDepth = 16;

// A cursor over damaged JSON text that never reads past its end.
class Scanner {
 public:
  enum class Read { Ok, Bad, End };

  explicit Scanner(std::string_view text) : _text(text) {}

  bool AtEnd() const { return _at >= _text.size(); }
  char Peek() const { return _text[_at]; }
  void Skip() { ++_at; }
  void SkipSpace() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++_at;
  }

  // The string literal at the cursor (on its opening quote): Bad when it ended but does not decode.
  Read String(std::string& out) {
    const size_t start = _at++;
    while (!AtEnd() && Peek() != '"') _at += Peek() == '\\' ? 2 : 1;
    if (AtEnd()) return Read::End;
    ++_at;
    const StoreJson j = StoreJson::parse(_text.substr(start, _at - start), nullptr, false);
    if (!j.is_string()) return Read::Bad;
    out = j.get<std::string>();
    return Read::Ok;
  }

  // Moves past one value; false when the text ends first. A bare value (a number, true, ...) needs
  // the character that follows it: at the end of the text it may have been cut short.
  bool Value(std::string_view& raw) {
    const size_t start = _at;
    std::string ignored;
    if (Peek() == '"') {
      if (String(ignored) == Read::End) return false;
    } else if (Peek() == '{' || Peek() == '[') {
      int depth = 0;
      do {
        if (Peek() == '"') {
          if (String(ignored) == Read::End) return false;
          continue;
        }
        depth += (Peek() == '{' || Peek() == '[') ? 1 : (Peek() == '}' || Peek() == ']') ? -1 : 0;
        ++_at;
      } while (depth > 0 && !AtEnd());
      if (depth > 0) return false;
    } else {
      while (!AtEnd() && std::string_view(",}] \t\r\n").find(Peek()) == std::string_view::npos) ++_at;
      if (AtEnd()) return false;
    }
    raw = _text.substr(start, _at - start);
    return true;
  }

  // Past damage inside a section: to the next ',' (consumed) or '}' (left for the caller).
  void SkipToSeparator() {
    std::string ignored;
    while (!AtEnd()) {
      if (Peek() == '"') {
        if (String(ignored) == Read::End) return;
      } else if (Peek() == ',') {
        ++_at;
        return;
      } else if (Peek() == '}') {
        return;
      } else {
        ++_at;
      }
    }
  }

 private:
  std::string_view _text;
  size_t _at = 0;
};

}  // namespace

std::string StoreTextAsUtf8(std::string_view text) {
  if (text.size() < 2) return std::string(text);
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  bool little;
  size_t at = 0;
  if (byte(0) == 0xFF && byte(1) == 0xFE) {
    little = true;
    at = 2;
  } else if (byte(0) == 0xFE && byte(1) == 0xFF) {
    little = false;
    at = 2;
  } else if (byte(0) != 0 && byte(1) == 0) {
    little = true;
  } else if (byte(0) == 0 && byte(1) != 0) {
    little = false;
  } else {
    return std::string(text);
  }
  const auto unit = [&](size_t i) -> uint32_t {
    return little ? byte(i) | (byte(i + 1) << 8) : (byte(i) << 8) | byte(i + 1);
  };
  std::string out;
  out.reserve(text.size() / 2);
  for (; at + 1 < text.size(); at += 2) {
    uint32_t cp = unit(at);
    if (cp >= 0xD800 && cp < 0xDC00 && at + 3 < text.size() && unit(at + 2) >= 0xDC00 &&
        unit(at + 2) < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(at + 2) - 0xDC00);
      at += 2;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;  // an unpaired surrogate
    }
    AppendUtf8(out, cp);
  }
  return out;
}

void SalvageStoreEntries(
    std::string_view text,
    const std::function<void(char section, const std::string& key, const StoreJson& value)>& entry,
    const std::function<void(char section, const std::string& key, std::string why)>& dropped) {
  Scanner s(text);
  using Read = Scanner::Read;
  auto section = [&](char kind) {
    for (;;) {
      s.SkipSpace();
      if (s.AtEnd()) return;
      if (s.Peek() == '}') {
        s.Skip();
        return;
      }
      if (s.Peek() != '"') {
        s.SkipToSeparator();
        continue;
      }
      std::string key;
      const Read keyRead = s.String(key);
      if (keyRead == Read::End) return;
      s.SkipSpace();
      if (s.AtEnd()) return;
      if (s.Peek() != ':') {
        s.SkipToSeparator();
        continue;
      }
      s.Skip();
      s.SkipSpace();
      std::string_view raw;
      if (s.AtEnd() || !s.Value(raw)) return;  // cut short by the end of the text
      if (keyRead == Read::Bad) {
        dropped(kind, "?", "has a key that is not valid text");
      } else if (JsonNestingDepth(raw, kMaxValueDepth) > kMaxValueDepth) {
        dropped(kind, key, "is nested too deeply");
      } else if (StoreJson v = StoreJson::parse(raw, nullptr, false); v.is_discarded()) {
        dropped(kind, key, "has a value that cannot be read (" + std::string(raw.substr(0, 24)) + ")");
      } else {
        entry(kind, key, v);
      }
      s.SkipSpace();
      if (!s.AtEnd() && s.Peek() != '}') s.SkipToSeparator();
    }
  };
  while (!s.AtEnd()) {
    if (s.Peek() != '"') {
      s.Skip();
      continue;
    }
    std::string name;
    if (s.String(name) == Read::End) return;
    const char kind = name == "int" ? 'i' : name == "float" ? 'f' : name == "string" ? 's' : 0;
    if (!kind) continue;
    s.SkipSpace();
    if (s.AtEnd() || s.Peek() != ':') continue;
    s.Skip();
    s.SkipSpace();
    if (s.AtEnd() || s.Peek() != '{') continue;
    s.Skip();
    section(kind);
  }
}

}  // namespace zarn
