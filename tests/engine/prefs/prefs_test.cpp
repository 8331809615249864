#include "engine/prefs/prefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/log/log.h"

namespace zarn {
namespace {

namespace fs = std::filesystem;

struct PrefsTest : ::testing::Test {
  fs::path dir =
      fs::temp_directory_path() / ("zarn_prefs_" + std::to_string(::getpid()) + "_" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::string file = (dir / "prefs.json").string();
  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
    Prefs::Open(file);
  }
  void TearDown() override {
    Prefs::SetClockForTests({});
    Prefs::ResetForTests();
    fs::remove_all(dir);
  }
  void WriteFile(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
};

TEST_F(PrefsTest, TypedValuesSurviveSaveAndReopen) {
  Prefs::SetInt("LevelKey", 12);
  Prefs::SetFloat("adaptive_speed", 1.125f);
  Prefs::SetString("CURRENT_BALL_SKIN", "gold \"ball\"");
  ASSERT_TRUE(Prefs::Save());
  Prefs::ResetForTests();
  Prefs::Open(file);
  EXPECT_EQ(Prefs::GetInt("LevelKey"), 12);
  EXPECT_FLOAT_EQ(Prefs::GetFloat("adaptive_speed"), 1.125f);
  EXPECT_EQ(Prefs::GetString("CURRENT_BALL_SKIN"), "gold \"ball\"");
  // A key read as another type gives the default, as a missing key does.
  EXPECT_EQ(Prefs::GetInt("CURRENT_BALL_SKIN", -1), -1);
  EXPECT_EQ(Prefs::GetString("missing", "d"), "d");
}

TEST_F(PrefsTest, CorruptFilesGiveDefaultsAndAreMovedAside) {
  for (const char* text :
       {"{\"int\": {\"LevelKey\": 3", "[1,2]", "{\"int\": {\"LevelKey\": \"three\"}}", "\xff\xfe"}) {
    WriteFile(text);
    LogCapture log;
    Prefs::Open(file);
    EXPECT_EQ(Prefs::GetInt("LevelKey", 7), 7) << text;
    EXPECT_TRUE(log.Contains("[Prefs] " + file)) << text;
    EXPECT_TRUE(fs::exists(file + ".corrupt")) << text;
    EXPECT_FALSE(fs::exists(file)) << "the bad file is kept aside, not overwritten in place";
  }
}

TEST_F(PrefsTest, AutoSaveWritesAtTheEndOfAChangedFrameAndOnFocusLoss) {
  PrefsAutoSave autoSave;  // systems outlive the engine that calls them
  Engine engine;
  engine.AddSystem(&autoSave);
  engine.Tick(0.01);
  EXPECT_FALSE(fs::exists(file)) << "nothing changed, nothing written";
  Prefs::SetInt("LevelKey", 1);
  engine.Tick(0.01);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_FALSE(Prefs::Dirty());
  Prefs::SetInt("LevelKey", 2);
  engine.SendApplicationFocus(false);
  EXPECT_FALSE(Prefs::Dirty());
}

size_t Count(const std::string& text, std::string_view fragment) {
  size_t n = 0;
  for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++n;
  return n;
}

// A folder under a regular file cannot be made, even by root (for whom permissions do not stop a
// write): the store keeps its values, says why once, then at most once a minute, and saves as soon
// as the folder can be written.
TEST_F(PrefsTest, AnUnwritableFolderIsReportedOnceThenOnceAMinuteAndPlayGoesOn) {
  const fs::path blocker = dir / "blocker";
  WriteFile("");
  fs::rename(file, blocker);
  const std::string unwritable = (blocker / "sub" / "prefs.json").string();
  double now = 1000;
  Prefs::SetClockForTests([&] { return now; });
  Prefs::Open(unwritable);
  PrefsAutoSave autoSave;
  Engine engine;
  engine.AddSystem(&autoSave);
  LogCapture log;

  Prefs::SetInt("LevelKey", 1);
  for (int frame = 0; frame < 600; ++frame, now += 1.0 / 60) {
    engine.Tick(1.0 / 60);
    if (frame % 60 == 0) Prefs::SetInt("LevelKey", frame);  // play goes on changing the store
  }
  engine.SendApplicationFocus(false);  // an explicit save within the minute tries, quietly
  EXPECT_EQ(Count(log.Text(), "[Prefs]"), 1u) << log.Text();
  EXPECT_TRUE(log.Contains("[Prefs] not saved: cannot write " + unwritable + ".tmp: Not a directory"))
      << log.Text();
  EXPECT_TRUE(Prefs::SaveFailing());
  EXPECT_TRUE(Prefs::Dirty());
  EXPECT_EQ(Prefs::GetInt("LevelKey"), 540);

  now += 60;
  engine.Tick(1.0 / 60);
  engine.Tick(1.0 / 60);
  EXPECT_EQ(Count(log.Text(), "[Prefs]"), 2u) << log.Text();
  EXPECT_TRUE(log.Contains("[Prefs] still not saved (2 attempts failed since the last message)"))
      << log.Text();

  fs::remove(blocker);
  now += 30;
  engine.Tick(1.0 / 60);
  EXPECT_TRUE(Prefs::SaveFailing()) << "no retry sooner than a minute after the last";
  now += 30;
  engine.Tick(1.0 / 60);
  EXPECT_FALSE(Prefs::SaveFailing());
  EXPECT_FALSE(Prefs::Dirty());
  Prefs::ResetForTests();
  Prefs::Open(unwritable);
  EXPECT_EQ(Prefs::GetInt("LevelKey"), 540);
}

// A child process saves two alternating versions in a loop and is killed at random moments; the
// file must always hold one complete version.
TEST_F(PrefsTest, AProcessKilledWhileSavingLeavesTheOldOrTheNewContent) {
  std::string big(20000, 'x');
  auto contentFor = [&](int version) { return big + std::to_string(version); };
  Prefs::SetString("blob", contentFor(0));
  Prefs::SetInt("version", 0);
  ASSERT_TRUE(Prefs::Save());

  for (int round = 0; round < 20; ++round) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int v = 1;; ++v) {
        Prefs::SetString("blob", contentFor(v % 2));
        Prefs::SetInt("version", v % 2);
        Prefs::Save();
      }
    }
    ::usleep(2000 + 1500 * round);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    LogCapture log;
    Prefs::Open(file);
    ASSERT_FALSE(log.Contains("unreadable")) << "round " << round;
    int version = Prefs::GetInt("version", -1);
    ASSERT_TRUE(version == 0 || version == 1) << "round " << round;
    EXPECT_EQ(Prefs::GetString("blob"), contentFor(version)) << "round " << round;
  }
}

}  // namespace
}  // namespace zarn
