#include "engine/prefs/prefs.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <variant>

#include "engine/assets/paths.h"
#include "engine/log/log.h"

namespace zarn {
namespace {

using Value = std::variant<int, float, std::string>;

// A folder that cannot be written is reported once with the reason, then at most once a minute;
// the auto-save retries no more often, so a read-only disk costs no work and no log every frame.
constexpr double kRetrySeconds = 60;

struct Store {
  std::map<std::string, Value, std::less<>> values;
  std::string path;  // empty: memory only
  bool dirty = false;
  bool failing = false;  // the last save failed
  double lastAttempt = 0, lastReport = 0;
  int unreported = 0;  // failures since the last report
  std::function<double()> clock;
};

Store& S() {
  static Store store;
  return store;
}

double Now() {
  if (S().clock) return S().clock();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void ForgetFailures() {
  S().failing = false;
  S().unreported = 0;
}

template <class T>
T Get(std::string_view key, T fallback) {
  auto it = S().values.find(key);
  if (it == S().values.end()) return fallback;
  if (const T* v = std::get_if<T>(&it->second)) return *v;
  return fallback;
}

void Set(std::string_view key, Value v) {
  auto it = S().values.find(key);
  if (it != S().values.end() && it->second == v) return;
  S().values.insert_or_assign(std::string(key), std::move(v));
  S().dirty = true;
}

std::string Serialize() {
  nlohmann::json ints = nlohmann::json::object(), floats = nlohmann::json::object(),
                 strings = nlohmann::json::object();
  for (const auto& [k, v] : S().values) {
    if (const int* i = std::get_if<int>(&v)) ints[k] = *i;
    if (const float* f = std::get_if<float>(&v)) floats[k] = *f;
    if (const std::string* s = std::get_if<std::string>(&v)) strings[k] = *s;
  }
  nlohmann::json doc = {{"version", 1}, {"int", ints}, {"float", floats}, {"string", strings}};
  return doc.dump(1);
}

// Returns an empty string on success, else what was wrong.
std::string Parse(const std::string& text, std::map<std::string, Value, std::less<>>& out) {
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return "not a JSON object";
  for (const char* section : {"int", "float", "string"}) {
    if (!doc.contains(section)) continue;
    const auto& obj = doc[section];
    if (!obj.is_object()) return std::string("'") + section + "' is not an object";
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      const auto& v = it.value();
      if (section[0] == 'i' && v.is_number_integer()) {
        out.insert_or_assign(it.key(), static_cast<int>(v.get<int64_t>()));
      } else if (section[0] == 'f' && v.is_number()) {
        out.insert_or_assign(it.key(), v.get<float>());
      } else if (section[0] == 's' && v.is_string()) {
        out.insert_or_assign(it.key(), v.get<std::string>());
      } else {
        return std::string("'") + section + "/" + it.key() + "' has the wrong type";
      }
    }
  }
  return {};
}

}  // namespace

int Prefs::GetInt(std::string_view key, int d) { return Get<int>(key, d); }
float Prefs::GetFloat(std::string_view key, float d) { return Get<float>(key, d); }
std::string Prefs::GetString(std::string_view key, std::string_view d) {
  return Get<std::string>(key, std::string(d));
}
void Prefs::SetInt(std::string_view key, int v) { Set(key, v); }
void Prefs::SetFloat(std::string_view key, float v) { Set(key, v); }
void Prefs::SetString(std::string_view key, std::string_view v) { Set(key, std::string(v)); }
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
  if (!s.dirty || s.path.empty()) return true;
  std::error_code ec;
  std::filesystem::path target(s.path);
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  std::string error;
  const double now = Now();
  s.lastAttempt = now;
  if (!Files::WriteAtomic(s.path, Serialize(), &error)) {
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
  if (S().failing && Now() - S().lastAttempt < kRetrySeconds) return false;
  return Save();
}

bool Prefs::SaveFailing() { return S().failing; }

void Prefs::SetClockForTests(std::function<double()> seconds) { S().clock = std::move(seconds); }

void Prefs::Open(const std::string& path) {
  Store& s = S();
  s.values.clear();
  s.dirty = false;
  s.path = path;
  ForgetFailures();
  std::ifstream in(path, std::ios::binary);
  if (!in) return;  // first run
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::map<std::string, Value, std::less<>> loaded;
  std::string problem = Parse(buffer.str(), loaded);
  if (problem.empty()) {
    s.values = std::move(loaded);
    return;
  }
  std::string aside = path + ".corrupt";
  std::error_code ec;
  std::filesystem::rename(path, aside, ec);
  Log::Error("Prefs",
             path + " is unreadable (" + problem + "); moved aside to " + aside + ", starting from defaults");
}

void Prefs::ResetForTests() {
  S().values.clear();
  S().path.clear();
  S().dirty = false;
  ForgetFailures();
}

const std::string& Prefs::FilePath() { return S().path; }
bool Prefs::Dirty() { return S().dirty; }

void PrefsAutoSave::OnFrameEnd() {
  if (Prefs::Dirty()) Prefs::SaveIfDue();
}
void PrefsAutoSave::OnApplicationFocus(bool hasFocus) {
  if (!hasFocus) Prefs::Save();
}
void PrefsAutoSave::OnApplicationPause(bool paused) {
  if (paused) Prefs::Save();
}
void PrefsAutoSave::OnShutdown() { Prefs::Save(); }

}  // namespace zarn
