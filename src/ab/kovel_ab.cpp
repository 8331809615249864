/*
 * Decides for every registered A/B test whether the player takes part and in which group, then
 * answers lookups of the values that go with it. Init has to run before InitWithJson, because
 * ProcessTest branches on the stored group state. InitWithJson parses the text, and ParseTests
 * hands the definitions one by one to ProcessTest, which tries purge, inactive, rollout and
 * first-time draw in that order. The decision lands in the matching entry of ActiveTests, the same
 * list that GetGroup, GetVal and the typed getters read.
 */
#include "ab/kovel_ab.h"

#include <charconv>

#include "ab/ab_json.h"
#include "engine/assets/json.h"
#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/log/log.h"
#include "engine/prefs/prefs.h"
#include "sdk/build_settings.h"
#include "services/analytics.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(KovelAB);

using abjson::AbJsonError;
using nlohmann::json;

namespace {
// The newest A/B engine of each engine.
struct LastInstance {
  // Held as a Ref, so Instance gives null once that component is destroyed instead of a dangling
  // pointer.
  Ref<KovelAB> ab;
};

/// "groups" as an array; null when missing; AbJsonError when present but not an array.
const json* GroupsOf(const json& testJson) {
  const json* groups = abjson::Member(testJson, "groups");
  if (groups && !groups->is_array()) throw AbJsonError("\"groups\" is not an array");
  return groups;
}

// The index must be below groups.size(), since a const JSON array does not check it; callers loop
// within that bound.
const json& GroupAt(const json& groups, size_t i) {
  const json& g = groups[i];
  if (!g.is_object()) throw AbJsonError("group " + std::to_string(i) + " is not an object");
  return g;
}

/// The group's "values" object, or null; AbJsonError when it is not an object.
const json* ValuesOf(const json& group) { return abjson::ObjectMember(group, "values"); }
}  // namespace

KovelAB::KovelAB() {
  AbTestData crossPromo;
  crossPromo.Type = "cross_promo";
  ActiveTests.push_back(std::move(crossPromo));
  if (Engine* engine = Engine::Current()) engine->State<LastInstance>().ab = this;
}

KovelAB::~KovelAB() = default;

KovelAB* KovelAB::Instance() {
  Engine* engine = Engine::Current();
  const LastInstance* last = engine ? engine->FindState<LastInstance>() : nullptr;
  return last ? last->ab.Get() : nullptr;
}

void KovelAB::RegisterTest(std::string type, std::map<std::string, AbValue> defaultValues) {
  AbTestData t;
  t.Type = std::move(type);
  t.DefaultValues = std::move(defaultValues);
  ActiveTests.push_back(std::move(t));
}

void KovelAB::Init() {
  for (auto& t : ActiveTests) t.Init();
}

std::string KovelAB::PlatformName() {
#ifdef __ANDROID__
  return "android";
#else
  return "ios";
#endif
}

void KovelAB::D(std::string_view message) {
  zarn::Log::Debug("<color=yellow>[KovelAb]</color> " + std::string(message));
}

void KovelAB::InitWithJson(std::string_view abJson, int userLevel) {
  const std::string platform = PlatformName();
  const std::string appVer(sdk::build::kAppVersion);
  D("Starting to parse ab json.");
  // Refused beyond a limit, so that logging a definition can never exhaust the stack.
  if (JsonNestingDepth(abJson, MaxJsonDepth) > MaxJsonDepth) {
    zarn::Log::Error("Could not parse json.");
    return;
  }
  // Parsing without exceptions turns a syntax error into a discarded value, which is refused below
  // together with any root that is not an array.
  json root = json::parse(abJson, nullptr, false);
  if (root.is_discarded() || !root.is_array()) {
    zarn::Log::Error("Could not parse json.");
    return;
  }
  ParseTests(root, userLevel, platform, appVer);
  D("Parsing finished.");
}

// Errors are caught per element, so a malformed definition is logged and the loop goes on with the
// next one.
void KovelAB::ParseTests(const json& arr, int userLevel, const std::string& platform,
                         const std::string& appVer) {
  if (!arr.is_array()) return;
  for (const auto& element : arr) {
    try {
      ProcessTest(element, userLevel, platform, appVer);
    } catch (const std::exception& e) {
      // The replace handler matters here: by default dump throws on invalid UTF-8, and a throw
      // from inside this catch block would leave the loop and skip the remaining tests.
      D("Failed to parse testJson: " + element.dump(-1, ' ', false, json::error_handler_t::replace));
      zarn::Log::Error(std::string("[KovelAB] ") + e.what());
    }
  }
}

// The pointer refers into ActiveTests, so it must not be kept across RegisterTest, which can
// reallocate the vector. Of two tests with the same type, the first registered is found.
AbTestData* KovelAB::FindTest(std::string_view type) {
  for (auto& t : ActiveTests)
    if (t.Type == type) return &t;
  return nullptr;
}

// The branches are ordered by precedence: a purge wins over everything, an inactive definition
// stops before rollout, and a rollout skips both the conditions and the random draw. The draw is
// reached only while the state is NotDecided.
void KovelAB::ProcessTest(const json& testJson, int userLevel, const std::string& platform,
                          const std::string& appVer) {
  if (!testJson.is_object()) throw AbJsonError("test definition is not an object");
  const std::string type = abjson::Text(abjson::Member(testJson, "type"));
  const std::string name = abjson::Text(abjson::Member(testJson, "name"));
  AbTestData* test = FindTest(type);
  if (!test) {
    D("Unknown test. Ignoring. Test name: " + type);
    return;
  }
  test->EventName = name;

  if (abjson::Member(testJson, "purge")) {
    // Only a player in a numbered group has something to undo. Purged is negative too, so a
    // definition that keeps its purge member does not purge or log again.
    if (test->SelectedGroup < 0) return;
    D("Purging " + type + " - " + name + " to its default value.");
    // Saved before SetGroup replaces it, because the analytics event names the group the player is
    // leaving.
    const int oldGroup = test->SelectedGroup;
    test->SetGroup(AbTestData::Purged);
    test->Purge();
    std::string groupName;
    const json* groups = abjson::Member(testJson, "groups");
    if (groups && !groups->is_array()) {
      groupName = std::to_string(test->SelectedGroup);
    } else if (groups && static_cast<size_t>(oldGroup) < groups->size()) {
      // The size check above guards this index: the purging definition may list fewer groups than
      // the one the player entered by. The name then stays empty.
      groupName = abjson::Text(abjson::Member((*groups)[static_cast<size_t>(oldGroup)], "group"));
    }
    Analytics::QueueLog(PurgeEventKey, EventParams{{"type", type}, {"name", name}, {"group", groupName}});
    return;
  }

  // A missing member counts as active. Nothing is stored on this path, so an undecided player can
  // still be drawn once the test is active again, and a player already in a group keeps it.
  if (const json* active = abjson::Member(testJson, "active"); active && !abjson::Bool(active)) {
    D("Ab not active. Passing. " + type + " " + name);
    return;
  }

  const std::string rollout = abjson::Text(abjson::Member(testJson, "rollout"));
  // A rollout reaches players who are undecided or were left out; those in a group keep theirs,
  // and purged players stay purged. When no group carries the rollout name, the state is left as
  // it is and no draw takes place.
  if (!rollout.empty() &&
      (test->SelectedGroup == AbTestData::NotDecided || test->SelectedGroup == AbTestData::NotInTest)) {
    const json* groups = GroupsOf(testJson);
    if (!groups) return;
    for (size_t i = 0; i < groups->size(); ++i) {
      const json& g = GroupAt(*groups, i);
      std::string groupName = abjson::Text(abjson::Member(g, "group"));
      if (groupName != rollout) continue;
      test->EnterGroup(static_cast<int>(i), ValuesOf(g));
      D("Rolled out " + type + " " + name + " to " + groupName + ".");
      return;
    }
    return;
  }

  if (test->SelectedGroup != AbTestData::NotDecided) return;
  D("Not checked yet. Checking " + name + "...");
  std::vector<Check> checks;
  if (const json* conditions = abjson::ObjectMember(testJson, "conditions"))
    checks = ParseConditions(*conditions);
  const json* groups = GroupsOf(testJson);
  // Validate every group before anything is stored, so a bad definition changes nothing.
  if (groups)
    for (size_t i = 0; i < groups->size(); ++i) ValuesOf(GroupAt(*groups, i));
  // Failing a condition is a lasting decision. With level ">=" 5, a player seen at level 3 becomes
  // NotInTest and is not checked again at level 5; only a rollout can still bring them in.
  for (const auto& check : checks) {
    if (!check(userLevel, platform, appVer)) {
      D("User does not fit all the conditions. Not entering ab: " + test->EventName);
      test->SetGroup(AbTestData::NotInTest);
      return;
    }
  }
  // One draw is compared with the running sum of the shares. With shares 0.3 and 0.3, a draw of
  // 0.45 passes over group 0 (0.3) and picks group 1 (0.6), while 0.75 picks none. The strict
  // comparison keeps a leading group of share 0 from being picked by a draw of 0.
  const float r = Random::Value();
  float sum = 0;
  if (groups) {
    for (size_t i = 0; i < groups->size(); ++i) {
      const json& g = (*groups)[i];
      sum += abjson::Float(abjson::Member(g, "percent"));
      if (!(sum > r)) continue;
      std::string groupName = abjson::Text(abjson::Member(g, "group"));
      D("Wasn't included in test. Picked group: " + groupName + " of " + type + ".");
      test->EnterGroup(static_cast<int>(i), ValuesOf(g));
      Analytics::QueueLog(AnalyticsEnterKey, EventParams{{test->EventName, groupName}, {"level", userLevel}});
      break;
    }
  }
  // Still undecided means the draw fell beyond the sum of shares or there were no groups. Storing
  // NotInTest prevents a new draw on the next start.
  if (test->SelectedGroup == AbTestData::NotDecided) {
    D("Wasn't included in test, not including because randomness: " + test->EventName);
    test->SetGroup(AbTestData::NotInTest);
  }
}

// Each condition present adds one check, and all of them must pass; without conditions everybody
// qualifies. The checks capture copies, so they do not depend on the JSON staying alive.
std::vector<KovelAB::Check> KovelAB::ParseConditions(const json& conditionsJson) {
  if (!conditionsJson.is_object()) throw AbJsonError("\"conditions\" is not an object");
  std::vector<Check> checks;
  if (const json* level = abjson::ObjectMember(conditionsJson, "level")) {
    std::string op = abjson::Text(abjson::Member(*level, "condition"));
    int given = abjson::Int(abjson::Member(*level, "level"));
    checks.push_back([op, given](int userLevel, const std::string&, const std::string&) {
      return Compare(op, userLevel < given ? -1 : (userLevel > given ? 1 : 0));
    });
  }
  if (const json* platform = abjson::Member(conditionsJson, "platform")) {
    std::string wanted = abjson::Text(platform);
    checks.push_back(
        [wanted](int, const std::string& running, const std::string&) { return running == wanted; });
  }
  if (const json* version = abjson::ObjectMember(conditionsJson, "version")) {
    std::string op = abjson::Text(abjson::Member(*version, "condition"));
    std::string given = abjson::Text(abjson::Member(*version, "version"));
    checks.push_back([op, given](int, const std::string&, const std::string& appVersion) {
      auto app = ParseVersion(appVersion);
      auto want = ParseVersion(given);
      // An unreadable version on either side fails the check, which keeps the player out of the
      // test.
      if (!app || !want) {
        D("Error on app version check given: " + given + ", actual: " + appVersion);
        return false;
      }
      return Compare(op, CompareVersions(*app, *want));
    });
  }
  return checks;
}

// Each part must be digits to its end and fit an int, so "1.2b", "1..2" and "1.2." are refused.
// The size test comes before the push, so a fifth part is refused as well, and a lone "1" fails
// the minimum at the end.
std::optional<std::vector<int>> KovelAB::ParseVersion(std::string_view text) {
  std::vector<int> parts;
  size_t start = 0;
  while (true) {
    size_t dot = text.find('.', start);
    std::string_view part =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (part.empty() || parts.size() == 4) return std::nullopt;
    int value = 0;
    auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (ec != std::errc() || ptr != part.data() + part.size() || value < 0) return std::nullopt;
    parts.push_back(value);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (parts.size() < 2) return std::nullopt;
  return parts;
}

// Parts compare as numbers, so 1.10 is higher than 1.9. Missing parts are not read as zero: 1.2 is
// lower than 1.2.0, and "=" does not match them.
int KovelAB::CompareVersions(const std::vector<int>& a, const std::vector<int>& b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool KovelAB::Compare(std::string_view op, int c) {
  if (op == ">") return c > 0;
  if (op == "<=") return c <= 0;
  if (op == ">=") return c >= 0;
  if (op == "=") return c == 0;
  return c < 0;
}

// Group 0 and not taking part give the same answer, so callers cannot tell them apart here.
int KovelAB::GetGroup(std::string_view type) const {
  for (const auto& t : ActiveTests)
    if (t.Type == type) return t.SelectedGroup < 0 ? 0 : t.SelectedGroup;
  return 0;
}

const AbValue* KovelAB::GetVal(std::string_view key) const {
  for (const auto& t : ActiveTests) {
    auto it = t.ActualValues.find(std::string(key));
    if (it != t.ActualValues.end()) return &it->second;
  }
  return nullptr;
}

namespace {
// The stored alternative must be exactly T, without conversion: an int read through GetLong gives
// 0. A missing key likewise gives 0, false or empty text.
template <class T>
T Typed(const AbValue* v) {
  if (v)
    if (const T* x = std::get_if<T>(v)) return *x;
  return T{};
}
}  // namespace

bool KovelAB::GetBool(std::string_view key) const { return Typed<bool>(GetVal(key)); }
int KovelAB::GetInt(std::string_view key) const { return Typed<int>(GetVal(key)); }
int64_t KovelAB::GetLong(std::string_view key) const { return Typed<int64_t>(GetVal(key)); }
float KovelAB::GetFloat(std::string_view key) const { return Typed<float>(GetVal(key)); }
std::string KovelAB::GetString(std::string_view key) const { return Typed<std::string>(GetVal(key)); }

// The whole variant is replaced, so its type can change too: a key set to an int64_t answers
// GetLong from then on, and GetInt gives 0. Unknown keys are ignored.
void KovelAB::SetAbValue(std::string_view key, AbValue val) {
  for (auto& t : ActiveTests) {
    auto it = t.ActualValues.find(std::string(key));
    if (it == t.ActualValues.end()) continue;
    it->second = std::move(val);
    return;
  }
}

// Writes to the store only and leaves SelectedGroup alone, so the running session keeps its group.
// An empty partial key matches the first test.
void KovelAB::SetAbWithPartialKey(std::string_view partialKey, int value) {
  for (const auto& t : ActiveTests) {
    if (t.Type.find(partialKey) == std::string::npos) continue;
    Prefs::SetInt(t.Type, value);
    zarn::Log::Info("[Ab]  test name: " + t.Type + " to value " + std::to_string(value) +
                    ". Kill the game to see the effect.");
    return;
  }
}

std::string KovelAB::Describe() const {
  std::string out = "\n[ current ab values ]\n\n";
  for (const auto& t : ActiveTests) {
    out += "-----  " + t.Type + " -----\n";
    // Group 0 prints as A and group 1 as B.
    std::string letter = t.SelectedGroup == AbTestData::NotInTest
                             ? "not_entered"
                             : std::string(1, static_cast<char>(65 + t.SelectedGroup));
    out += "-----  group: " + letter + " -----\n";
    for (const auto& [key, value] : t.ActualValues) out += " " + key + "  => " + AbValueText(value) + " \n";
    out += "-------------------------\n";
  }
  return out;
}

void KovelAB::Log() const { zarn::Log::Info(Describe()); }

}  // namespace zarn
