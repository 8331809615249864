#include "engine/prefs/prefs.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <variant>

#include "engine/assets/json.h"
#include "engine/assets/paths.h"
#include "engine/log/log.h"
#include "engine/prefs/prefs_salvage.h"

namespace zarn {
namespace {

using Value = std::variant<int, float, std::string>;

// A folder that cannot be written is reported once with the reason, then at most once a minute;
// the auto-save retries no more often, so a read-only disk costs no work and no log every frame.
constexpr double kRetrySeconds = 60;
// A store is two levels deep; a deeper file is damage, and its parse would only cost stack.
constexpr int kMaxDepth = 64;

// Open and ResetForTests clear the values and the failure state but leave `clock` and `ranges`
// alone, so a range declared before Open also filters what is loaded.
struct Store {
  std::map<std::string, Value, std::less<>> values;
  std::string path;  // empty: memory only
  bool dirty = false;
  bool failing = false;  // the last save failed
  double lastAttempt = 0, lastReport = 0;
  int unreported = 0;       // failures since the last report
  bool unreadable = false;  // the file exists but could not be read: never write over it
  std::function<double()> clock;
  std::map<std::string, std::pair<int, int>, std::less<>> ranges;
};

// A function-local static is built on first use, so the store is ready even for code that runs
// during static initialization. The fields have no lock; callers must not use the store from
// several threads at once.
Store& S() {
  static Store store;
  return store;
}

// Only differences between two readings are used. The steady clock does not jump when the system
// time is changed, so the retry interval holds.
double Now() {
  if (S().clock) return S().clock();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void ForgetFailures() {
  S().failing = false;
  S().unreported = 0;
}

// There is no conversion between types: a key stored as int 3 gives GetFloat its fallback, not
// 3.0.
template <class T>
T Get(std::string_view key, T fallback) {
  auto it = S().values.find(key);
  if (it == S().values.end()) return fallback;
  if (const T* v = std::get_if<T>(&it->second)) return *v;
  return fallback;
}

// Empty when `value` may be stored under `key`, else why not.
std::string Refusal(std::string_view key, int value) {
  // Both ends are allowed, and a key with no declared range accepts any int. With a range of 0 to
  // 10, 10 passes and 11 gives "11 is outside 0 to 10".
  auto r = S().ranges.find(key);
  if (r == S().ranges.end() || (value >= r->second.first && value <= r->second.second)) return {};
  return std::to_string(value) + " is outside " + std::to_string(r->second.first) + " to " +
         std::to_string(r->second.second);
}

void Set(std::string_view key, Value v) {
  auto it = S().values.find(key);
  // Storing an equal value leaves the store clean, so setting the same thing every frame writes
  // nothing. The comparison includes the type: int 1 and float 1 differ, and the new one replaces
  // the old.
  if (it != S().values.end() && it->second == v) return;
  S().values.insert_or_assign(std::string(key), std::move(v));
  S().dirty = true;
}

std::string Serialize(int indent) {
  StoreJson ints = StoreJson::object(), floats = StoreJson::object(), strings = StoreJson::object();
  for (const auto& [k, v] : S().values) {
    if (const int* i = std::get_if<int>(&v)) ints[k] = *i;
    if (const float* f = std::get_if<float>(&v)) floats[k] = *f;
    if (const std::string* s = std::get_if<std::string>(&v)) strings[k] = *s;
  }
  StoreJson doc = {{"version", 1}, {"int", ints}, {"float", floats}, {"string", strings}};
  return doc.dump(indent, ' ', false, StoreJson::error_handler_t::replace);
}

const char* SectionName(char section) { return section == 'i' ? "int" : section == 'f' ? "float" : "string"; }

// One stored entry, or why it cannot be kept.
std::string ReadEntry(char section, const std::string& key, const StoreJson& v, Value& out) {
  if (section == 'i') {
    if (!v.is_number_integer()) return "is not a whole number";
    const bool fits = v.is_number_unsigned()
                          ? v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max())
                          : v.get<int64_t>() >= std::numeric_limits<int>::min() &&
                                v.get<int64_t>() <= std::numeric_limits<int>::max();
    if (!fits) return "is out of the range of an int";
    const int i = static_cast<int>(v.get<int64_t>());
    if (std::string why = Refusal(key, i); !why.empty()) return why;
    out = i;
  } else if (section == 'f') {
    if (!v.is_number()) return "is not a number";
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
      return "is out of the range of a float";
    out = static_cast<float>(d);
  } else {
    if (!v.is_string()) return "is not a string";
    out = v.get<std::string>();
  }
  return {};
}

// The whole file, or why it could not be read (stdio: ferror tells a read error from the end).
std::string ReadWhole(const std::string& path, std::string& out) {
  // fopen is not required by the C standard to set errno. Clearing it first keeps out a stale
  // code, and EIO stands in when none is set, so a failure never returns the empty string that
  // means success.
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::strerror(errno ? errno : EIO);
  char buffer[65536];
  size_t n;
  // Stops soon after the limit is passed: sixteen full buffers make exactly 1 MiB, so at most a
  // seventeenth is kept. That is enough for Open to see that the file is too large.
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && out.size() <= Prefs::kMaxFileBytes)
    out.append(buffer, n);
  // Must come before fclose, which ends the stream and may change errno.
  const int err = std::ferror(f) ? (errno ? errno : EIO) : 0;
  std::fclose(f);
  return err ? std::strerror(err) : std::string();
}

// Returns an empty string when `text` is a store, else what was wrong. Entries that cannot be kept
// are dropped one by one (logged): one bad value must not cost the player the rest.
std::string Parse(const std::string& text, const std::string& source,
                  std::map<std::string, Value, std::less<>>& out) {
  if (JsonNestingDepth(text, kMaxDepth) > kMaxDepth) return "nested deeper than " + std::to_string(kMaxDepth);
  StoreJson doc;
  try {
    doc = StoreJson::parse(text, nullptr, true, true);
  } catch (const StoreJson::exception& e) {
    return e.what();
  }
  if (!doc.is_object()) return "not a JSON object";
  for (const char* section : {"int", "float", "string"}) {
    auto obj = doc.find(section);
    if (obj == doc.end()) continue;
    if (!obj->is_object()) {
      Log::Error("Prefs", source + ": '" + section + "' is not an object; its entries are dropped");
      continue;
    }
    for (auto it = obj->begin(); it != obj->end(); ++it) {
      Value v;
      if (std::string why = ReadEntry(section[0], it.key(), it.value(), v); !why.empty()) {
        Log::Error("Prefs",
                   source + ": '" + section + "/" + it.key() + "' " + why + "; that entry is dropped");
        continue;
      }
      out.insert_or_assign(it.key(), std::move(v));
    }
  }
  return {};
}

std::string BackupPath(const std::string& path) { return path + ".bak"; }

// A free name for a damaged store beside it: ".corrupt", then ".corrupt.2", ... never one in use.
std::string FreeAsideName(const std::string& path) {
  for (int n = 1; n <= 1000; ++n) {
    std::string name = path + ".corrupt" + (n == 1 ? std::string() : "." + std::to_string(n));
    std::error_code ec;
    const auto st = std::filesystem::symlink_status(name, ec);
    if (st.type() == std::filesystem::file_type::not_found) return name;
  }
  return {};
}

// Whatever a damaged store still holds, entry by entry (see prefs_salvage.h).
size_t SalvageInto(const std::string& text, const std::string& source,
                   std::map<std::string, Value, std::less<>>& out) {
  constexpr int kDropsLogged = 10;  // a page of garbage is not a page of log
  size_t kept = 0;
  int drops = 0;
  auto drop = [&](char section, const std::string& key, const std::string& why) {
    if (++drops <= kDropsLogged)
      Log::Error("Prefs",
                 source + ": '" + SectionName(section) + "/" + key + "' " + why + "; that entry is lost");
  };
  SalvageStoreEntries(
      StoreTextAsUtf8(text),
      [&](char section, const std::string& key, const StoreJson& v) {
        Value value;
        if (std::string why = ReadEntry(section, key, v, value); !why.empty()) return drop(section, key, why);
        out.insert_or_assign(key, std::move(value));
        ++kept;
      },
      drop);
  if (drops > kDropsLogged)
    Log::Error("Prefs", source + ": " + std::to_string(drops - kDropsLogged) + " more entries are lost");
  return kept;
}

// The store at `path` is damaged (`problem`; `text` is what could be read of it). It is moved aside
// under a name never used before, and play goes on from the last good store (the backup) with every
// entry of the damaged one that can still be read laid over it: the newest values that survive.
void Recover(const std::string& path, const std::string& problem, const std::string& text) {
  Store& s = S();
  const std::string aside = FreeAsideName(path);
  std::error_code renameError;
  if (!aside.empty()) std::filesystem::rename(path, aside, renameError);
  std::map<std::string, Value, std::less<>> backup;
  std::string backupText;
  const std::string backupPath = BackupPath(path);
  const bool haveBackup = ReadWhole(backupPath, backupText).empty() &&
                          backupText.size() <= Prefs::kMaxFileBytes &&
                          Parse(backupText, backupPath, backup).empty();
  const size_t fromBackup = backup.size();
  s.values = std::move(backup);
  const size_t salvaged = SalvageInto(text, path, s.values);
  s.dirty = fromBackup + salvaged > 0;
  std::string line = path + " is unreadable (" + problem + "); ";
  if (aside.empty() || renameError) {
    // The damaged file stays where it is and is not written over: it may be all the player has.
    s.unreadable = true;
    line += "it cannot be moved aside (" +
            (aside.empty() ? std::string("no free name") : renameError.message()) +
            "), so nothing is saved this session; ";
  } else {
    line += "moved aside to " + aside + "; ";
  }
  if (fromBackup + salvaged == 0) {
    line += std::string(haveBackup ? "the backup is empty" : "no backup") + ", starting from defaults";
  } else {
    line += "playing on " + std::to_string(fromBackup) + " entries of the backup and " +
            std::to_string(salvaged) + " read from the damaged file";
  }
  Log::Error("Prefs", line);
}

}  // namespace

int Prefs::GetInt(std::string_view key, int d) { return Get<int>(key, d); }
float Prefs::GetFloat(std::string_view key, float d) { return Get<float>(key, d); }
std::string Prefs::GetString(std::string_view key, std::string_view d) {
  return Get<std::string>(key, std::string(d));
}
void Prefs::SetInt(std::string_view key, int v) {
  if (std::string why = Refusal(key, v); !why.empty()) {
    Log::Error("Prefs", "SetInt " + std::string(key) + ": " + why + "; the old value is kept");
    return;
  }
  Set(key, v);
}

void Prefs::SetFloat(std::string_view key, float v) {
  if (!std::isfinite(v)) {
    Log::Error("Prefs", "SetFloat " + std::string(key) + ": " + std::to_string(v) +
                            " is not a finite number; the old value is kept");
    return;
  }
  Set(key, v);
}

void Prefs::DeclareIntRange(std::string_view key, int lo, int hi) {
  // The range is recorded first because Refusal looks it up for the stored value below.
  S().ranges.insert_or_assign(std::string(key), std::pair{lo, hi});
  auto it = S().values.find(key);
  if (it == S().values.end()) return;
  if (const int* i = std::get_if<int>(&it->second)) {
    if (std::string why = Refusal(key, *i); !why.empty()) {
      Log::Error("Prefs", "'" + std::string(key) + "' " + why + "; that entry is dropped");
      S().values.erase(it);
    }
  }
}
void Prefs::SetString(std::string_view key, std::string_view v) { Set(key, std::string(v)); }
// True for a value of any type, so GetInt can still return its default for a key that exists.
bool Prefs::HasKey(std::string_view key) { return S().values.find(key) != S().values.end(); }

void Prefs::DeleteKey(std::string_view key) {
  auto it = S().values.find(key);
  if (it == S().values.end()) return;
  S().values.erase(it);
  S().dirty = true;
}

void Prefs::DeleteAll() {
  if (S().values.empty()) return;
  S().values.clear();
  S().dirty = true;
}

bool Prefs::Save() {
  Store& s = S();
  if (s.unreadable) return false;  // said once, when the file could not be read
  if (!s.dirty || s.path.empty()) return true;
  std::error_code ec;
  std::filesystem::path target(s.path);
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  std::string error;
  const double now = Now();
  s.lastAttempt = now;
  std::string text = Serialize(1);
  if (text.size() > kMaxFileBytes) text = Serialize(-1);  // without the layout, it may still fit
  // A file the next start would refuse is no save: the old file stays, with what it held.
  const bool fits = text.size() <= kMaxFileBytes;
  if (!fits)
    error = "the store would be " + std::to_string(text.size()) + " bytes, more than the " +
            std::to_string(kMaxFileBytes) + " a store file may hold";
  if (!fits || !Files::WriteAtomic(s.path, text, &error)) {
    std::string message;
    if (!s.failing) {
      message.append("not saved: ").append(error).append("; playing on unsaved, retrying once a minute");
    } else if (now - s.lastReport >= kRetrySeconds) {
      message.append("still not saved (")
          .append(std::to_string(s.unreported + 1))
          .append(" attempts failed since the last message): ")
          .append(error);
    }
    s.failing = true;
    if (message.empty()) {
      ++s.unreported;
    } else {
      Log::Error("Prefs", message);
      s.lastReport = now;
      s.unreported = 0;
    }
    return false;
  }
  if (s.failing) Log::Info("Prefs", std::string("saved again to ").append(s.path));
  ForgetFailures();
  s.dirty = false;
  return true;
}

bool Prefs::SaveIfDue() {
  // The wait is measured from the last attempt, not the last message, so a direct Save that fails
  // also postpones the next automatic one.
  if (S().failing && Now() - S().lastAttempt < kRetrySeconds) return false;
  return Save();
}

bool Prefs::SaveFailing() { return S().failing; }
bool Prefs::SavingDisabled() { return S().unreadable; }

void Prefs::SetClockForTests(std::function<double()> seconds) { S().clock = std::move(seconds); }

void Prefs::Open(const std::string& path) {
  Store& s = S();
  s.values.clear();
  s.dirty = false;
  s.unreadable = false;
  s.path = path;
  ForgetFailures();
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) return;  // first run
  const bool regular = !ec && status.type() == std::filesystem::file_type::regular;
  const uintmax_t size = regular ? std::filesystem::file_size(path, ec) : 0;
  if (regular && !ec && size > kMaxFileBytes) {
    Recover(path, std::to_string(size) + " bytes, more than a store file can hold", {});
    return;
  }
  std::string text;
  std::string why = !regular && !ec ? "not a regular file" : ReadWhole(path, text);
  if (ec) why = ec.message();
  if (!why.empty()) {
    // Whatever it holds is the player's progress: a save now would replace it with defaults.
    // Saving elsewhere would fork the progress, and a later start would not find it; so this
    // session plays on defaults and saves nothing.
    s.unreadable = true;
    Log::Error("Prefs", "cannot read " + path + " (" + why +
                            "); playing on defaults and saving nothing, so the file is left as it is");
    return;
  }
  if (text.size() > kMaxFileBytes) {
    Recover(path, "more than " + std::to_string(kMaxFileBytes) + " bytes, more than a store file can hold",
            {});
    return;
  }
  std::map<std::string, Value, std::less<>> loaded;
  std::string problem = Parse(text, path, loaded);
  if (!problem.empty()) {
    Recover(path, problem, text);
    return;
  }
  s.values = std::move(loaded);
  // The last store that read well, for the day this one does not.
  std::string error;
  if (!Files::WriteAtomic(BackupPath(path), text, &error))
    Log::Warning("Prefs", "no backup of the store: " + error);
}

void Prefs::ResetForTests() {
  S().values.clear();
  S().unreadable = false;
  // With no path, Save has no target and later changes stay in memory.
  S().path.clear();
  S().dirty = false;
  ForgetFailures();
}

const std::string& Prefs::FilePath() { return S().path; }
bool Prefs::Dirty() { return S().dirty; }

void PrefsAutoSave::OnFrameEnd() {
  if (Prefs::Dirty()) Prefs::SaveIfDue();
}
// Losing focus, pausing and shutting down call Save directly, without the wait after a failure,
// since there may be no later frame to retry in.
void PrefsAutoSave::OnApplicationFocus(bool hasFocus) {
  if (!hasFocus) Prefs::Save();
}
void PrefsAutoSave::OnApplicationPause(bool paused) {
  if (paused) Prefs::Save();
}
void PrefsAutoSave::OnShutdown() { Prefs::Save(); }

}  // namespace zarn
