#include "engine/prefs/prefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "engine/log/log.h"

namespace zarn {
namespace {

namespace fs = std::filesystem;

size_t Count(const std::string& text, std::string_view fragment) {
  size_t n = 0;
  for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++n;
  return n;
}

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
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string huge = "{\"string\": {\"blob\": \"" + std::string(Prefs::kMaxFileBytes, 'x') + "\"}}";
  for (const std::string& text : {std::string("{\"int\": {\"LevelKey\": 3"), std::string("[1,2]"),
                                  std::string("\xff\xfe"), deep, huge}) {
    WriteFile(text);
    LogCapture log;
    Prefs::Open(file);
    const std::string shown = text.substr(0, 40);
    EXPECT_EQ(Prefs::GetInt("LevelKey", 7), 7) << shown;
    EXPECT_TRUE(log.Contains("[Prefs] " + file)) << shown;
    EXPECT_TRUE(fs::exists(file + ".corrupt")) << shown;
    EXPECT_FALSE(fs::exists(file)) << "the bad file is kept aside, not overwritten in place";
  }
}

std::string Utf16Le(const std::string& ascii) {
  std::string out = "\xff\xfe";
  for (char ch : ascii) out += std::string{ch, '\0'};
  return out;
}

// Every way a store was seen damaged: what was last read well (the backup) comes back, with every
// entry of the damaged file that can still be read laid over it, the newest values.
TEST_F(PrefsTest, ADamagedStoreKeepsTheBackupAndWhatCanStillBeRead) {
  // The last good store, read once so that it is backed up.
  const std::string good =
      R"({"version": 1, "int": {"LevelKey": 41, "SavedGemKey": 1234}, "float": {"speed": 0.7}, )"
      R"("string": {"skin": "gold"}})";
  // The damaged file's own values are newer: level 42.
  const std::string newer = R"({"int": {"LevelKey": 42, "SavedGemKey": 1300}, "float": {"speed": 0.8}})";
  struct Case {
    const char* fault;
    std::string text;
    int level, gems;            // with the backup
    int levelAlone, gemsAlone;  // with no backup (-1: the default)
  };
  const Case cases[] = {
      {"a 1e999 token", R"({"int": {"LevelKey": 42, "SavedGemKey": 1300}, "float": {"speed": 1e999}})", 42,
       1300, 42, 1300},
      {"a NaN token", R"({"int": {"LevelKey": 42, "SavedGemKey": NaN}, "float": {"speed": 0.8}})", 42, 1234,
       42, -1},
      {"cut after the level", newer.substr(0, 30), 42, 1234, 42, -1},
      {"cut inside the level's number", R"({"int": {"LevelKey": 4)", 41, 1234, -1, -1},
      {"garbage", std::string("\x13\x88zq\x01{{:\"\xc3") + std::string(200, '\x7f'), 41, 1234, -1, -1},
      {"empty", "", 41, 1234, -1, -1},
      {"UTF-16", Utf16Le(newer), 42, 1300, 42, 1300},
      {"a top-level array", "[" + newer + "]", 42, 1300, 42, 1300},
      {"more than a store can hold", newer + std::string(Prefs::kMaxFileBytes, ' '), 41, 1234, -1, -1},
  };
  for (bool backup : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.fault) + (backup ? ", with a backup" : ", without one"));
      fs::remove(file + ".bak");
      WriteFile(good);
      Prefs::Open(file);
      ASSERT_TRUE(fs::exists(file + ".bak")) << "a store that loads is backed up";
      if (!backup) fs::remove(file + ".bak");
      WriteFile(c.text);
      LogCapture log;
      Prefs::Open(file);
      EXPECT_TRUE(log.Contains("[Prefs] " + file + " is unreadable")) << log.Text();
      EXPECT_EQ(Prefs::GetInt("LevelKey", -1), backup ? c.level : c.levelAlone);
      EXPECT_EQ(Prefs::GetInt("SavedGemKey", -1), backup ? c.gems : c.gemsAlone);
      EXPECT_EQ(Prefs::GetString("skin"), backup ? "gold" : "");
      // What play goes on from is saved, and loads whole the next time.
      ASSERT_TRUE(Prefs::Save());
      const int level = Prefs::GetInt("LevelKey", -1);
      LogCapture again;
      Prefs::Open(file);
      EXPECT_FALSE(again.Contains("unreadable")) << again.Text();
      EXPECT_EQ(Prefs::GetInt("LevelKey", -1), level);
    }
  }
}

// A file of many keys (here 60,000 within the size limit) loads at once: an insertion-ordered
// parse looks each key up in a list, which took minutes and held up the start.
TEST_F(PrefsTest, AStoreOfManyKeysLoads) {
  std::string text = R"({"int":{)";
  for (int i = 0; i < 60000; ++i) text += "\"k" + std::to_string(i) + "\":1,";
  WriteFile(text + R"("LevelKey":14}})");
  Prefs::Open(file);
  EXPECT_EQ(Prefs::GetInt("LevelKey"), 14);
  EXPECT_EQ(Prefs::GetInt("k59999"), 1);
}

// Each damaged store is kept aside under its own name: a second damage never destroys the first.
TEST_F(PrefsTest, AMovedAsideFileIsNeverOverwritten) {
  for (const char* text : {"first damage", "second damage", "third damage"}) {
    WriteFile(text);
    Prefs::Open(file);
  }
  for (auto [name, text] : {std::pair{".corrupt", "first damage"}, std::pair{".corrupt.2", "second damage"},
                            std::pair{".corrupt.3", "third damage"}}) {
    std::ifstream in(file + name);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text) << name;
  }
}

// The game never writes a store it would refuse to read: the old file and its progress stay.
TEST_F(PrefsTest, AStoreTooLargeToLoadIsNotSaved) {
  Prefs::SetInt("LevelKey", 12);
  ASSERT_TRUE(Prefs::Save());
  Prefs::SetInt("LevelKey", 13);
  Prefs::SetString("blob", std::string(Prefs::kMaxFileBytes, 'x'));
  LogCapture log;
  EXPECT_FALSE(Prefs::Save());
  EXPECT_TRUE(log.Contains("[Prefs] not saved: the store would be")) << log.Text();
  Prefs::DeleteKey("blob");
  Prefs::Open(file);
  EXPECT_EQ(Prefs::GetInt("LevelKey"), 12);
  EXPECT_FALSE(log.Contains("unreadable"));

  // A compact file that loads saves again, though its laid-out form would not fit.
  std::string compact = R"({"int":{)";
  for (int i = 0; i < 100; ++i) compact += "\"k" + std::to_string(i) + std::string(10000, 'x') + "\":1,";
  const std::string last = R"("LevelKey":14}})";
  compact += "\"pad" + std::string(Prefs::kMaxFileBytes - 50 - compact.size() - last.size(), 'x') + "\":1,";
  WriteFile(compact + last);
  Prefs::Open(file);
  Prefs::SetInt("LevelKey", 15);
  EXPECT_TRUE(Prefs::Save()) << log.Text();
  Prefs::Open(file);
  EXPECT_EQ(Prefs::GetInt("LevelKey"), 15);
}

// One entry that cannot be kept is dropped alone, logged; the level and gems beside it survive.
TEST_F(PrefsTest, ABadEntryIsDroppedAloneAndTheRestLoads) {
  struct Case {
    const char* section;  // "int", "float" or "string": the bad entry joins that section
    const char* entry;
    const char* logged;
  };
  for (const Case& c : {
           Case{"float", R"("speed": null)", "'float/speed' is not a number"},
           Case{"float", R"("speed": 1e39)", "'float/speed' is out of the range of a float"},
           Case{"int", R"("big": 2147483648)", "'int/big' is out of the range of an int"},
           Case{"int", R"("big": -2147483649)", "'int/big' is out of the range of an int"},
           Case{"int", R"("big": 1.5)", "'int/big' is not a whole number"},
           Case{"int", R"("big": "three")", "'int/big' is not a whole number"},
           Case{"string", R"("big": 3)", "'string/big' is not a string"},
           Case{"", R"("float": [1])", "'float' is not an object"},
       }) {
    auto section = [&](std::string name, std::string good) {
      if (name == c.section) good += std::string(good.empty() ? "" : ", ") + c.entry;
      return "\"" + name + "\": {" + good + "}";
    };
    WriteFile("{\"version\": 1, " + section("int", R"("LevelKey": 41, "SavedGemKey": 1234)") + ", " +
              (c.section[0] ? section("float", "") : std::string(c.entry)) + ", " +
              section("string", R"("name": "ok")") + "}");
    LogCapture log;
    Prefs::Open(file);
    EXPECT_TRUE(log.Contains(c.logged)) << c.entry << "\n" << log.Text();
    EXPECT_FALSE(fs::exists(file + ".corrupt")) << c.entry;
    EXPECT_EQ(Prefs::GetInt("LevelKey"), 41) << c.entry;
    EXPECT_EQ(Prefs::GetInt("SavedGemKey"), 1234) << c.entry;
    EXPECT_EQ(Prefs::GetString("name"), "ok") << c.entry;
    EXPECT_FALSE(Prefs::HasKey("speed") || Prefs::HasKey("big")) << c.entry;
  }
}

// Values the file cannot hold (JSON has no NaN) or the game's arithmetic cannot take are refused
// where they are set, keeping the old value, so the next load never meets them.
TEST_F(PrefsTest, NonFiniteAndOutOfRangeValuesAreRefusedWhereSet) {
  Prefs::DeclareIntRange("LevelKey", -100, 100);
  Prefs::SetFloat("speed", 1.5f);
  Prefs::SetInt("LevelKey", 7);
  LogCapture log;
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()})
    Prefs::SetFloat("speed", bad);
  for (int bad : {101, -101, std::numeric_limits<int>::max()}) Prefs::SetInt("LevelKey", bad);
  EXPECT_EQ(Count(log.Text(), "the old value is kept"), 6u) << log.Text();
  ASSERT_TRUE(Prefs::Save());
  Prefs::Open(file);
  EXPECT_FLOAT_EQ(Prefs::GetFloat("speed"), 1.5f);
  EXPECT_EQ(Prefs::GetInt("LevelKey"), 7);

  // A stored value outside a range declared after the load is dropped as well.
  WriteFile(R"({"int": {"LevelKey": 2147483647, "Other": 5}})");
  Prefs::Open(file);
  Prefs::DeclareIntRange("LevelKey", -100, 100);
  EXPECT_FALSE(Prefs::HasKey("LevelKey"));
  EXPECT_EQ(Prefs::GetInt("Other"), 5);
}

// A file that exists but cannot be read holds the player's progress: it is never written over.
// A folder in its place stands for an unreadable file here (root reads past permissions).
TEST_F(PrefsTest, AFileThatCannotBeReadIsNeverOverwritten) {
  std::vector<std::string> cases = {"folder"};
  if (::geteuid() != 0) cases.push_back("no permission");
  for (const std::string& kind : cases) {
    SCOPED_TRACE(kind);
    fs::remove_all(file);
    if (kind == "folder") {
      fs::create_directories(fs::path(file) / "inside");
    } else {
      WriteFile(R"({"int": {"LevelKey": 30}})");
      fs::permissions(file, fs::perms::none);
    }
    LogCapture log;
    Prefs::Open(file);
    EXPECT_EQ(Count(log.Text(), "[Prefs] cannot read " + file), 1u) << log.Text();
    EXPECT_TRUE(Prefs::SavingDisabled());
    EXPECT_EQ(Prefs::GetInt("LevelKey", -1), -1);
    Prefs::SetInt("LevelKey", 1);
    EXPECT_FALSE(Prefs::Save());
    EXPECT_FALSE(Prefs::Save());
    EXPECT_EQ(Count(log.Text(), "[Prefs]"), 1u) << "said once: " << log.Text();
    EXPECT_FALSE(fs::exists(file + ".corrupt"));
    if (kind == "folder") {
      EXPECT_TRUE(fs::is_directory(fs::path(file) / "inside"));
    } else {
      fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
      std::ifstream in(file);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), R"({"int": {"LevelKey": 30}})");
    }
  }
  fs::remove_all(file);
  Prefs::Open(file);
  EXPECT_FALSE(Prefs::SavingDisabled()) << "a readable (or absent) file saves again";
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
