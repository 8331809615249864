// The A/B test engine. Tests are registered in code with their default values; their definitions
// arrive at start-up as one JSON text (remote configuration "ab"). For every registered test the
// engine decides once per install whether the player takes part and in which group (by the
// definition's conditions and group shares), stores the decision and the group's values, and from
// then on answers group queries and typed value lookups from memory. Later definitions can roll a
// group out to everybody, switch a test off for a run, or purge it back to its defaults. Malformed
// JSON is logged; a bad definition changes nothing and does not stop the ones after it.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ab/ab_group.h"
#include "ab/ab_test_data.h"
#include "engine/core/component.h"

namespace zarn {

class KovelAB : public Component {
  ZARN_COMPONENT(KovelAB)
 public:
  static constexpr const char* AnalyticsEnterKey = "ABTestEnter";
  static constexpr const char* PurgeEventKey = "PurgeAbTest";
  /// Remote text deeper than this is refused as unreadable.
  static constexpr int MaxJsonDepth = 64;

  using Check = std::function<bool(int level, const std::string& platform, const std::string& appVersion)>;

  std::vector<AbTestData> ActiveTests;

  /// Registers the one test type of this build: "cross_promo", with no values.
  KovelAB();
  ~KovelAB() override;
  /// The engine created last that is still alive, or null.
  static KovelAB* Instance();

  /// Registers another test type (tests of the engine itself).
  void RegisterTest(std::string type, std::map<std::string, AbValue> defaultValues);

  /// Loads stored group states and values; once, before InitWithJson.
  void Init();
  void InitWithJson(std::string_view abJson, int userLevel);
  void ParseTests(const nlohmann::json& arr, int userLevel, const std::string& platform,
                  const std::string& appVer);
  /// Throws abjson::AbJsonError on a malformed definition (before changing anything).
  void ProcessTest(const nlohmann::json& testJson, int userLevel, const std::string& platform,
                   const std::string& appVer);
  /// Throws abjson::AbJsonError when the conditions object is malformed.
  std::vector<Check> ParseConditions(const nlohmann::json& conditionsJson);

  /// Group number of the first test of that type; negative states and unknown types give 0.
  int GetGroup(std::string_view type) const;
  bool GetBool(std::string_view key) const;
  int GetInt(std::string_view key) const;
  int64_t GetLong(std::string_view key) const;
  float GetFloat(std::string_view key) const;
  std::string GetString(std::string_view key) const;
  /// The current value from the first test holding the key, or null.
  const AbValue* GetVal(std::string_view key) const;
  /// Overwrites the key's current value in memory (first test holding it).
  void SetAbValue(std::string_view key, AbValue val);
  /// Debug override: stores `value` as the group state of the first test whose type contains
  /// `partialKey`; takes effect at the next start.
  void SetAbWithPartialKey(std::string_view partialKey, int value);

  /// The current groups and values, as logged by Log().
  std::string Describe() const;
  void Log() const;
  static void D(std::string_view message);

  /// The running platform's name for conditions: "android" on Android, "ios" elsewhere.
  static std::string PlatformName();
  /// Parses a dotted version of 2 to 4 non-negative integer parts.
  static std::optional<std::vector<int>> ParseVersion(std::string_view text);
  /// <0, 0, >0 as a is lower, equal, higher; with equal shared parts, fewer parts is lower.
  static int CompareVersions(const std::vector<int>& a, const std::vector<int>& b);
  /// Applies an operator ("<", ">", "<=", ">=", "="; anything else acts as "<") to a comparison result.
  static bool Compare(std::string_view op, int comparison);

 private:
  AbTestData* FindTest(std::string_view type);
};

}  // namespace zarn
