/*
 * Starts the studio's services and checks what they leave behind: first the lines of the analytics
 * file after thirty seconds, then the separation between two engines alive at once. State such as
 * the event queue, the recent log and the console commands is reached through static calls that
 * answer for the current engine, so the second test looks at the same calls before, during and
 * after the life of a second engine.
 */
#include "services/studio_services.h"

#include "sdk/ads/test_ad_network.h"
#include "sdk/build_settings.h"
#include "sdk/facebook/facebook_sdk.h"
#include "support/studio_test_env.h"
#include "util/debug/debug_commands.h"

namespace zarn {
namespace {

struct StudioServicesTest : test::StudioTest {};

// Each line is a JSON value of its own; parse throws on a damaged one, which fails the test.
std::vector<nlohmann::json> ReadLines(const std::filesystem::path& file) {
  std::vector<nlohmann::json> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
  return out;
}

TEST_F(StudioServicesTest, ThirtySecondsAfterStartTheServicesLogShowsTheStartUp) {
  // Has to exist before Start, so that the log is written into this folder.
  test::TempDataFolder folder;
  auto task = StudioServices::Start();
  Run(30, 1.0 / 60);
  EXPECT_TRUE(task->IsDone());
  auto lines = ReadLines(folder.path / "analytics.jsonl");
  auto has = [&](const char* service, const char* event) {
    for (const auto& l : lines)
      if (l["service"] == service && l["event"] == event) return true;
    return false;
  };
  EXPECT_TRUE(has("facebook", "activate_app"));
  EXPECT_TRUE(has("facebook", "fb_mobile_activate_app"));
  EXPECT_TRUE(has("firebase", "login"));
  EXPECT_TRUE(has("gameanalytics", "initialize"));
  EXPECT_TRUE(has("attribution", "connect"));
  // The default of -1 tells a key that was never written from a stored 0.
  EXPECT_EQ(Prefs::GetInt("RetentionD", -1), Analytics::TodayDayNumber());
  EXPECT_EQ(Prefs::GetInt("ReturningD", -1), 0);
  for (const auto& l : lines) {
    EXPECT_TRUE(l.contains("time"));
    // The attribution key must not turn up anywhere in a logged line.
    EXPECT_EQ(l.dump().find(std::string(sdk::build::kAttributionApiKey)), std::string::npos);
  }
}

// An engine beside the running game (a replay, a second test) starts its own services, hub and
// console registry, and leaves the game's as they were.
TEST_F(StudioServicesTest, AnEngineBesideTheGameHasItsOwnServicesHubAndConsole) {
  auto task = StudioServices::Start();
  Run(30, 1.0 / 60);
  ASSERT_TRUE(sdk::FacebookSdk::IsInitialized());
  ASSERT_TRUE(Analytics::Queue().empty());
  DebugCommands::Instance().AddCommand("only_here", [](const CommandArgs&) {});
  // Differs from the 1.0 a fresh engine starts with, so a shared script would show in either
  // direction.
  sdk::TestAdNetwork::Script().fillRate = 0;
  const size_t received = sdk::ServiceLog::Recent().size();
  {
    // At the end of this block the engine is destroyed and the game's becomes the current one
    // again.
    Engine beside;  // the newest engine is the current one
    EXPECT_FALSE(sdk::FacebookSdk::IsInitialized());
    EXPECT_FLOAT_EQ(sdk::TestAdNetwork::Script().fillRate, 1.0f);
    EXPECT_FALSE(DebugCommands::Instance().HasCommand("only_here"));
    EXPECT_TRUE(sdk::ServiceLog::Recent().empty());
    Analytics::Log("beside_only", false);  // no services ready here: queued here
    EXPECT_EQ(Analytics::Queue().size(), 1u);
  }
  EXPECT_TRUE(sdk::FacebookSdk::IsInitialized());
  EXPECT_TRUE(Analytics::Queue().empty());
  EXPECT_EQ(sdk::ServiceLog::Recent().size(), received);
  EXPECT_TRUE(DebugCommands::Instance().HasCommand("only_here"));
  EXPECT_FLOAT_EQ(sdk::TestAdNetwork::Script().fillRate, 0.0f);
}

}  // namespace
}  // namespace zarn
