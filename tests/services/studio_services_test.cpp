/*
 * Starts the studio's services with a temporary data folder, runs thirty seconds of engine time
 * and searches the log they leave for the expected events. The folder must be set before the
 * start, or the events would not reach the file read here.
 */
#include "services/studio_services.h"

#include "sdk/build_settings.h"
#include "support/studio_test_env.h"

namespace zarn {
namespace {

struct StudioServicesTest : test::StudioTest {};

std::vector<nlohmann::json> ReadLines(const std::filesystem::path& file) {
  std::vector<nlohmann::json> out;
  std::ifstream in(file);
  // Each line must be a complete JSON value; a broken one throws and fails the test.
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
  return out;
}

TEST_F(StudioServicesTest, ThirtySecondsAfterStartTheServicesLogShowsTheStartUp) {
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
  EXPECT_EQ(Prefs::GetInt("RetentionD", -1), Analytics::TodayDayNumber());
  // The default of -1 tells a stored 0 from a missing key.
  EXPECT_EQ(Prefs::GetInt("ReturningD", -1), 0);
  for (const auto& l : lines) {
    EXPECT_TRUE(l.contains("time"));
    // The whole record is searched as text, so the key is found in nested fields too.
    EXPECT_EQ(l.dump().find(std::string(sdk::build::kAttributionApiKey)), std::string::npos);
  }
}

}  // namespace
}  // namespace zarn
