#include "sdk/common/service_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "sdk/firebase/crash_log.h"
#include "support/sdk_test_env.h"

namespace zarn {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The logs in the data folder rotate at their cap, keeping one previous file: the disk they take is
// bounded, and the newest lines are always in the current file.
TEST(ServiceLogFiles, LogsRotateAtTheirCapKeepingOnePreviousFile) {
  test::TempDataFolder folder;
  const fs::path log = folder.path / "x.log";
  auto line = [](int i) { return std::string(95, 'a') + std::to_string(1000 + i); };  // 100 with newline
  for (int i = 0; i < 35; ++i) ASSERT_TRUE(sdk::AppendRotating(log.string(), line(i), 1000));
  // Ten lines fill a file of 1000 bytes: 0-9, 10-19 and 20-29 filled one each, the later rotations
  // dropped the older ones; 30-34 are in the current file.
  std::string current, previous;
  for (int i = 30; i < 35; ++i) current += line(i) + "\n";
  for (int i = 20; i < 30; ++i) previous += line(i) + "\n";
  EXPECT_EQ(Read(log), current);
  EXPECT_EQ(Read(log.string() + ".1"), previous);
  EXPECT_FALSE(fs::exists(log.string() + ".2"));

  // Both logs of the data folder use it.
  for (int i = 0; i < 3000; ++i) sdk::ServiceLog::Append("test", "event", {{"i", std::string(2000, 'p')}});
  sdk::CrashReportLog::Reset();
  for (int i = 0; i < 1000; ++i) sdk::CrashReportLog::Log(std::string(2000, 'c'));
  for (auto [name, cap] : {std::pair{sdk::ServiceLog::kFileName, sdk::ServiceLog::kMaxFileBytes},
                           std::pair{sdk::CrashReportLog::kFileName, sdk::CrashReportLog::kMaxFileBytes}}) {
    SCOPED_TRACE(name);
    EXPECT_LE(fs::file_size(folder.path / name), cap);
    EXPECT_TRUE(fs::exists(folder.path / (std::string(name) + ".1")));
    EXPECT_LE(fs::file_size(folder.path / (std::string(name) + ".1")), cap);
  }
}

}  // namespace
}  // namespace zarn
