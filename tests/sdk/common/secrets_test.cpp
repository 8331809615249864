// Secrets never reach the shared logs whole: the crash-report log and analytics.jsonl carry the
// masked form of the SDK key, the ad units, the attribution key and the advertising id.
#include "sdk/common/secrets.h"

#include <gtest/gtest.h>

#include "sdk/build_settings.h"
#include "sdk/common/advertising_id.h"
#include "sdk/firebase/crash_log.h"
#include "support/sdk_test_env.h"

namespace zarn {
namespace {

struct SecretsTest : test::SdkTest {
  test::TempDataFolder folder;
  // Both are reset through static calls, so what this test leaves behind does not carry over to
  // the next.
  ~SecretsTest() override {
    sdk::Secrets::Reset();
    sdk::AdvertisingId::Reset();
  }
  std::string File(const char* name) {
    std::ifstream in(folder.path / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(SecretsTest, CrashLogAndAnalyticsFileNeverHoldASecretWhole) {
  Prefs::Open((folder.path / "prefs.json").string());
  std::string adId;
  sdk::AdvertisingId::RequestAsync([&](const std::string& id, bool, const std::string&) { adId = id; });
  Run(0.5);
  // An empty id would be found at position 0 of any text and make the searches below meaningless.
  ASSERT_FALSE(adId.empty());
  const std::string secrets[] = {
      std::string(sdk::build::kAdSdkKey),           std::string(sdk::build::kBannerAdUnit),
      std::string(sdk::build::kInterstitialAdUnit), std::string(sdk::build::kRewardedAdUnit),
      std::string(sdk::build::kAttributionApiKey),  adId};
  // Must come before the errors are logged, or they would not reach the crash log.
  sdk::CrashReportLog::AttachToEngineLog();
  for (const std::string& s : secrets) {
    // The secret appears twice in one line, so masking just the first occurrence would be caught.
    Log::Error("Test", "failed with key " + s + " (again: " + s + ")");
    // Puts the secret inside a longer value, in a key and one level down.
    sdk::ServiceLog::Append("test", "event", {{"value", "unit " + s}, {s, 1}, {"list", {s}}});
  }
  const std::string crash = File(sdk::CrashReportLog::kFileName);
  const std::string analytics = File(sdk::ServiceLog::kFileName);
  ASSERT_FALSE(crash.empty());
  ASSERT_FALSE(analytics.empty());
  for (const std::string& s : secrets) {
    EXPECT_EQ(crash.find(s), std::string::npos) << s;
    EXPECT_EQ(analytics.find(s), std::string::npos) << s;
    // The masked form has to be present, which shows the line was kept and not simply dropped.
    EXPECT_NE(crash.find(sdk::MaskSecret(s)), std::string::npos) << s;
  }
  for (const auto& line : sdk::CrashReportLog::Recent()) EXPECT_EQ(line.find(adId), std::string::npos);
  EXPECT_EQ(sdk::Secrets::Mask("plain text stays"), "plain text stays");
}

}  // namespace
}  // namespace zarn
