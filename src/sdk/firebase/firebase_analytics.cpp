/*
 * Filters events and parameters by Firebase's naming and size rules before they reach ServiceLog.
 * An invalid event name drops the whole event, while a bad or surplus parameter is dropped alone.
 * Accepted events are counted per engine.
 */
#include "sdk/firebase/firebase_analytics.h"

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "sdk/common/service_log.h"

namespace zarn::sdk {
namespace {
struct Accepted {
  size_t count = 0;
};
size_t& AcceptedHere() { return Engine::Get().State<Accepted>().count; }

// substr stops at the end of `s`, so a name shorter than the prefix compares unequal.
bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
}  // namespace

// Compares plain ASCII ranges, so the locale has no influence. The reserved prefixes are
// case-sensitive: "ga_x" is refused, "GA_x" passes.
bool FirebaseAnalytics::IsValidName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength) return false;
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!alpha(name[0])) return false;
  for (char c : name)
    if (!alpha(c) && !(c >= '0' && c <= '9') && c != '_') return false;
  return !StartsWith(name, "firebase_") && !StartsWith(name, "google_") && !StartsWith(name, "ga_");
}

void FirebaseAnalytics::LogEvent(std::string_view name) { LogEvent(name, {}); }

void FirebaseAnalytics::LogEvent(std::string_view name, const std::vector<FirebaseParameter>& parameters) {
  if (!IsValidName(name)) {
    Log::Warning("FirebaseAnalytics", "Event dropped, invalid name: " + std::string(name));
    return;
  }
  nlohmann::json params = nlohmann::json::object();
  // Counts valid parameters, so invalid names use up none of the 25 places. A repeated name takes
  // a place each time, though the JSON object keeps just its last value.
  size_t kept = 0;
  for (const auto& p : parameters) {
    if (!IsValidName(p.name)) {
      Log::Warning("FirebaseAnalytics", "Parameter dropped, invalid name: " + p.name);
      continue;
    }
    if (kept == kMaxParameters) {
      Log::Warning("FirebaseAnalytics", "Parameter dropped, more than 25: " + p.name);
      continue;
    }
    ++kept;
    if (const auto* i = std::get_if<int64_t>(&p.value)) params[p.name] = *i;
    if (const auto* d = std::get_if<double>(&p.value)) params[p.name] = *d;
    if (const auto* s = std::get_if<std::string>(&p.value))
      params[p.name] = s->substr(0, kMaxTextValueLength);
  }
  ++AcceptedHere();
  ServiceLog::Append("firebase", name, std::move(params));
}

size_t FirebaseAnalytics::AcceptedCount() { return AcceptedHere(); }

}  // namespace zarn::sdk
