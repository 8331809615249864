/*
 * Checks how levels are built, stored, validated and removed, with piece folders and catalogue
 * held in memory and real level files in a temporary folder. A test usually changes the fake
 * assets first and then calls Fresh, because folders and catalogue are read while a component is
 * set up; a second Fresh over the same data folder acts as a restart. GetLevelMeta takes a level
 * from the catalogue, a stored file or the generator, and LastOrigin tells which. The fixture
 * seeds Random, so picks repeat from run to run. The last test goes through the engine's own
 * assets instead of the fake.
 */
#include "game/levels/level_creator.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "engine/assets/json.h"
#include "engine/assets/paths.h"
#include "engine/assets/resources.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/log/log.h"
#include "game/levels/level_file_codec.h"

namespace zarn {
namespace {

namespace fs = std::filesystem;

// Piece folders and catalogue in memory, level files in a fresh temporary folder.
class FakeLevelAssets : public LevelAssetSource {
 public:
  std::map<std::string, std::vector<std::string>> folders;  // "Easy" -> names
  // Left unset, there is no catalogue at all, and the tests then expect levels to be generated.
  std::optional<std::string> catalogue;
  std::string dataFolder;

  // Templates are null here, so tests on this source can check names and difficulty but not piece
  // contents. An unknown folder gives an empty list.
  std::vector<LevelPieceTemplate> LoadPieces(std::string_view folder) override {
    std::vector<LevelPieceTemplate> out;
    // Keeps what follows the last slash, so "LevelPieces/Easy" looks up "Easy". Without a slash,
    // rfind returns npos, and npos + 1 wraps to 0, which keeps the whole string.
    auto it = folders.find(std::string(folder.substr(folder.rfind('/') + 1)));
    if (it != folders.end())
      for (auto& n : it->second) out.push_back({n, nullptr});
    return out;
  }
  // Any path but the catalogue's reads as missing, so a changed path in the level code would show
  // up as levels generated instead of read.
  std::optional<std::string> LoadText(std::string_view path) override {
    return path == "LevelJson/ActualLevelData_C" ? catalogue : std::nullopt;
  }
  std::string DataFolder() override { return dataFolder; }
};

// Names("E", 3) gives E0, E1, E2. The prefix tells which folder a piece came from when a check
// fails.
std::vector<std::string> Names(const char* prefix, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(prefix + std::to_string(i));
  return out;
}

// Reduces a level to its difficulty sequence, so a pattern can be compared without depending on
// which pieces were drawn.
std::vector<int> Diffs(const LevelMeta& m) {
  std::vector<int> out;
  for (auto& p : m.Pieces) out.push_back(p.DiffIndex);
  return out;
}

class LevelCreatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetStderrEnabled(false);
    // Eight templates in the folders that levels draw from leave room to avoid repeats, both
    // within a level and against the one before. Tests that need a tighter pool replace a folder
    // before calling Fresh.
    assets.folders = {{"Easy", Names("E", 8)},
                      {"Medium", Names("M", 8)},
                      {"Hard", Names("H", 8)},
                      {"Extra", Names("X", 2)},
                      {"Bonus", Names("B", 8)}};
    // The test's name goes into the folder name, so two tests running at the same time do not
    // delete or read each other's level files.
    const char* test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    assets.dataFolder = (fs::temp_directory_path() / (std::string("zarn_levels_") + test)).string();
    // Files left by an earlier run that stopped before TearDown would otherwise be read back as
    // stored levels.
    fs::remove_all(assets.dataFolder);
    fs::create_directories(assets.dataFolder);
    SetLevelAssets(&assets);
    // Picks give up after a limited number of draws, so whether a level is free of repeats can
    // depend on the random stream. A fixed seed keeps the outcome the same on each run.
    Random::InitState(1234);
  }
  void TearDown() override {
    // The registered pointer leads into this fixture, which is destroyed after TearDown, so it
    // must be cleared before then.
    SetLevelAssets(nullptr);
    fs::remove_all(assets.dataFolder);
    Log::SetStderrEnabled(true);
  }
  /// A new component, as after an app restart: loads the folders when created, then reads the catalogue.
  LevelCreator* Fresh() {
    // Earlier components stay alive in the same engine. What a new one shares with them is the
    // assets, the files in the data folder and the random stream, which is not seeded again here.
    LevelCreator* c = engine.CreateNode("LevelCreator")->AddComponent<LevelCreator>();
    c->Init();
    return c;
  }
  // Writes normal levels 0 to normal - 1 and bonus levels -1 to -bonus. Call it before Fresh,
  // which reads the catalogue. At least one count must be above zero, since the closing bracket
  // replaces the last comma.
  void SetCatalogue(int normal, int bonus) {
    std::string json = R"({"Levels":[)";
    for (int i = 0; i < normal; ++i)
      json += R"({"Level":)" + std::to_string(i) + R"(,"Pieces":["E0","M1"]},)";
    for (int i = 1; i <= bonus; ++i) json += R"({"Level":)" + std::to_string(-i) + R"(,"Pieces":["B0"]},)";
    // Each entry ends in a comma, which JSON does not allow after the last one, so the final comma
    // becomes the closing bracket.
    json.back() = ']';
    assets.catalogue = json + "}";
  }

  FakeLevelAssets assets;
  // Declared after assets and so destroyed before it: the components go while the source they were
  // loaded from still exists.
  Engine engine;
};

TEST_F(LevelCreatorTest, PieceCountsFollowTheTableAtEveryBoundary) {
  LevelCreator* c = Fresh();
  // Both sides of each step are listed: 4 pieces up to level 4, 5 up to 9, 6 up to 19, then one
  // more for each ten levels until 10 pieces from level 50 on. The last row, one below the largest
  // int, shows that the count stays at 10.
  std::vector<std::pair<int, size_t>> cases = {
      {0, 4},  {4, 4},  {5, 5},  {9, 5},  {10, 6},  {19, 6},  {20, 7},   {29, 7},
      {30, 8}, {39, 8}, {40, 9}, {49, 9}, {50, 10}, {51, 10}, {999, 10}, {2147483646, 10}};
  for (auto [level, count] : cases) {
    SCOPED_TRACE(level);
    LevelMeta m = c->CreateNormalLevel(level, nullptr);
    EXPECT_EQ(m.Level, level);
    EXPECT_EQ(m.Pieces.size(), count);
  }
}

TEST_F(LevelCreatorTest, DifficultyPatternBySampleRowAndColumn) {
  LevelCreator* c = Fresh();
  // Values are difficulty indexes: 0 Easy, 1 Medium, 2 Hard. A level shorter than ten pieces uses
  // the start of its pattern, so level 3 with 4 pieces expects 0, 1, 0, 1.
  const std::vector<int> basic = {0, 1, 0, 1, 2, 0, 2, 0, 1, 2}, advanced = {0, 2, 1, 2, 0, 2, 1, 2, 1, 2};
  // n must not exceed the pattern's ten entries, because the end iterator is not checked.
  auto first = [](const std::vector<int>& p, size_t n) { return std::vector<int>(p.begin(), p.begin() + n); };
  struct Case {
    int level;
    std::vector<int> diffs;
  };
  std::vector<Case> cases = {
      {3, first(basic, 4)},
      {14, first(advanced, 6)},
      {13, first(basic, 6)},
      {24, first(basic, 7)},
      {27, first(advanced, 7)},
      {22, first(advanced, 7)},
      {30, first(advanced, 8)},
      {31, first(basic, 8)},
      {41, first(advanced, 9)},
      {45, first(basic, 9)},
      {46, first(advanced, 9)},
      {59, advanced},
      {60, basic},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.level);
    EXPECT_EQ(Diffs(c->CreateNormalLevel(k.level, nullptr)), k.diffs);
  }
  // The worked example: level 24 is Easy, Medium, Easy, Medium, Hard, Easy, Hard.
  EXPECT_EQ(Diffs(c->CreateNormalLevel(24, nullptr)), (std::vector<int>{0, 1, 0, 1, 2, 0, 2}));
}

TEST_F(LevelCreatorTest, PiecesComeFromTheirFolderAndDoNotRepeat) {
  LevelCreator* c = Fresh();
  // Ten pieces per level come from three folders of eight. The basic pattern takes 4 Easy, 3
  // Medium and 3 Hard, the advanced one 2, 3 and 5, so a basic and an advanced level in a row use
  // up all eight Hard pieces.
  LevelMeta prev = c->CreateNormalLevel(55, nullptr);
  LevelMeta next = c->CreateNormalLevel(56, &prev);
  std::set<std::string> seen;
  for (auto& p : next.Pieces) {
    // The lookup uses at(), so a piece name that no folder holds fails the test by throwing.
    EXPECT_EQ(c->PieceNameToDiffIndex.at(p.Name), p.DiffIndex) << p.Name;
    EXPECT_TRUE(seen.insert(p.Name).second) << p.Name << " repeats";
    EXPECT_FALSE(LevelCreator::IsPieceUsedInLevel(&prev, p.Name)) << p.Name << " was in the previous level";
  }
}

TEST_F(LevelCreatorTest, SingleTemplatePoolRepeatsAfterTwentyOneDraws) {
  // With one template in each pool the second Easy and the second Medium cannot avoid a repeat.
  // The generator must then accept the repeat rather than loop forever or leave the place empty.
  assets.folders["Easy"] = {"OnlyEasy"};
  assets.folders["Medium"] = {"OnlyMedium"};
  LevelCreator* c = Fresh();
  // Taken after Fresh, so draws made during set-up, if there are any, do not count.
  uint64_t before = Random::DrawCount();
  LevelMeta m = c->CreateNormalLevel(0, nullptr);
  ASSERT_EQ(m.Pieces.size(), 4u);
  EXPECT_EQ(m.Pieces[0], LevelPieceMeta("OnlyEasy", 0));
  EXPECT_EQ(m.Pieces[2], LevelPieceMeta("OnlyEasy", 0));
  EXPECT_EQ(m.Pieces[3], LevelPieceMeta("OnlyMedium", 1));
  // First Easy and first Medium take one draw; their repeats give up after 21.
  EXPECT_EQ(Random::DrawCount() - before, 1u + 1u + 21u + 21u);
}

TEST_F(LevelCreatorTest, BonusLevelsIgnoreThePreviousLevel) {
  // As many templates as a bonus level has pieces: six different names are possible only if pieces
  // of the previous level may be used again.
  assets.folders["Bonus"] = Names("B", 6);
  LevelCreator* c = Fresh();
  LevelMeta prev = c->CreateBonusLevel(-7);
  LevelMeta m = c->CreateLevel(-8, &prev);
  ASSERT_EQ(m.Pieces.size(), 6u);
  std::set<std::string> names;
  for (auto& p : m.Pieces) {
    EXPECT_EQ(p.DiffIndex, LevelCreator::BonusDiffIndex);
    names.insert(p.Name);
  }
  EXPECT_EQ(names.size(), 6u);  // all six bonus templates, although each was in the previous level
}

TEST_F(LevelCreatorTest, NameTablesFollowFolderOrderAndTheLaterFolderWins) {
  // The fake's map sorts its keys, which would put Bonus first. The order expected below therefore
  // comes from the order in which the component asks for the folders: Easy, Medium, Hard, Extra,
  // Bonus.
  assets.folders = {
      {"Easy", {"A", "Twin"}}, {"Medium", {"B"}}, {"Hard", {"C"}}, {"Extra", {"Twin"}}, {"Bonus", {"D"}}};
  LevelCreator* c = Fresh();
  // The list keeps both Twin entries, while the map can hold one index per name and ends with that
  // of Extra, 3. The Easy pool still holds its own Twin, hence its size of 2.
  EXPECT_EQ(c->PieceNames, (std::vector<std::string>{"A", "Twin", "B", "C", "Twin", "D"}));
  EXPECT_EQ(c->PieceNameToDiffIndex.at("Twin"), 3);
  EXPECT_EQ(c->PieceNameToDiffIndex.at("D"), 4);
  EXPECT_EQ(c->Pieces[0].size(), 2u);
  EXPECT_EQ(c->PiecesOf(3).size(), 1u);
}

TEST_F(LevelCreatorTest, CatalogueCoversItsRangeAndGeneratesPastIt) {
  // Covers levels 0 to 19 and -1 to -3, so 20 and -4 are the first ones outside on either side.
  SetCatalogue(20, 3);
  LevelCreator* c = Fresh();
  EXPECT_EQ(c->PremadeNormalLevelCount(), 20);
  EXPECT_EQ(c->PremadeBonusLevelCount(), 3);
  struct Case {
    int level;
    LevelCreator::LevelOrigin origin;
  };
  for (auto [level, origin] :
       {Case{0, LevelCreator::LevelOrigin::Catalogue}, Case{19, LevelCreator::LevelOrigin::Catalogue},
        Case{20, LevelCreator::LevelOrigin::Generated}, Case{-1, LevelCreator::LevelOrigin::Catalogue},
        Case{-2, LevelCreator::LevelOrigin::Catalogue}, Case{-3, LevelCreator::LevelOrigin::Catalogue},
        Case{-4, LevelCreator::LevelOrigin::Generated}}) {
    SCOPED_TRACE(level);
    LevelMeta m = c->GetLevelMeta(level);
    EXPECT_EQ(c->LastOrigin(), origin);
    EXPECT_EQ(m.Level, level);
    // Only a generated level needs a file to stay the same after a restart; one from the catalogue
    // can be read from there again.
    EXPECT_EQ(fs::exists(LevelCreator::LevelFilePath(level)), origin == LevelCreator::LevelOrigin::Generated);
  }
  EXPECT_EQ(c->GetLevelMeta(7).Pieces, (std::vector<LevelPieceMeta>{{"E0", 0}, {"M1", 1}}));
  EXPECT_EQ(LevelCreator::LevelFilePath(-4), assets.dataFolder + "/LastLevelMeta_-4");
}

TEST_F(LevelCreatorTest, CatalogueQuirks) {
  // A repeated level number: the later entry is played, both are counted (so level 2 is generated).
  // Member names are case-sensitive; unknown names are dropped with a log line.
  assets.catalogue = R"({"Levels":[{"level":5,"Pieces":["E1"]},{"Level":0,"Pieces":["E0"]},
                                   {"Level":0,"Pieces":["H1","Nope"],"Extra":1}]})";
  // Must start before Fresh, because the unknown piece is reported while the catalogue is being
  // read.
  LogCapture log;
  LevelCreator* c = Fresh();
  EXPECT_TRUE(log.Contains("[LevelCreator] Catalogue level 0 names unknown piece Nope"));
  EXPECT_EQ(c->PremadeNormalLevelCount(), 3);
  EXPECT_EQ(c->GetLevelMeta(0).Pieces, (std::vector<LevelPieceMeta>{{"H1", 2}}));
  // Level 1 lies below the count of 3 but has no entry of its own, so it is reported as missing
  // and generated.
  c->GetLevelMeta(1);  // "level" is not "Level": that entry counted as a level 0
  EXPECT_EQ(c->LastOrigin(), LevelCreator::LevelOrigin::Generated);
  EXPECT_TRUE(log.Contains("Level 1 is missing from the catalogue"));
}

TEST_F(LevelCreatorTest, MissingCatalogueGeneratesEverything) {
  LogCapture log;
  LevelCreator* c = Fresh();
  EXPECT_TRUE(log.Contains("No level catalogue"));
  EXPECT_EQ(c->GetLevelMeta(0).Pieces.size(), 4u);
  EXPECT_EQ(c->LastOrigin(), LevelCreator::LevelOrigin::Generated);
}

TEST_F(LevelCreatorTest, GeneratedLevelKeepsItsPiecesAcrossARestart) {
  SetCatalogue(20, 3);
  // Level 25 is past the 20 catalogue levels, so it is generated and written to a file.
  LevelMeta first = Fresh()->GetLevelMeta(25);
  ASSERT_EQ(first.Pieces.size(), 7u);
  LevelCreator* same = Fresh();
  Random::InitState(999);  // a different stream would give a different level if it were generated
  EXPECT_EQ(same->GetLevelMeta(25), first);
  EXPECT_EQ(same->LastOrigin(), LevelCreator::LevelOrigin::StoredFile);
  // Asking again on the same component still reports the stored file as origin and gives the same
  // pieces.
  EXPECT_EQ(same->GetLevelMeta(25), first);
  EXPECT_EQ(same->LastOrigin(), LevelCreator::LevelOrigin::StoredFile);
}

TEST_F(LevelCreatorTest, NewLevelsAvoidTheLevelBefore) {
  LevelCreator* c = Fresh();  // level 31 takes 4 of the 8 Easy pieces, level 30 needs 2 more
  // The level before is the one handed out last, not the one numbered below: 31 is asked for
  // first, so 30 must avoid the pieces of 31.
  LevelMeta a = c->GetLevelMeta(31);
  LevelMeta b = c->GetLevelMeta(30);
  for (auto& p : b.Pieces)
    if (p.DiffIndex == 0) {
      EXPECT_FALSE(LevelCreator::IsPieceUsedInLevel(&a, p.Name)) << p.Name;
    }
}

TEST_F(LevelCreatorTest, StoredLevelThatFailsValidationIsRegenerated) {
  struct Case {
    const char* name;
    // Changes the folders between storing the level and loading it again, as a game update that
    // drops or moves a piece would.
    std::function<void(FakeLevelAssets&, const std::string& piece)> change;
    std::string message;  // followed by the piece name
  };
  std::vector<Case> cases = {
      {"deleted template",
       [](FakeLevelAssets& a, const std::string& piece) { std::erase(a.folders["Hard"], piece); },
       "[LevelCreator] PieceNameToDiffIndex does not contains "},
      {"moved template",
       [](FakeLevelAssets& a, const std::string& piece) {
         // The name stays known, but its index becomes 1 while the stored level says 2, so this
         // reaches the index check and not the missing-name check.
         std::erase(a.folders["Hard"], piece);
         a.folders["Medium"].push_back(piece);
       },
       "[LevelCreator] Wrong diff index for: "},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Restores the folders changed by the previous case, empties the data folder and seeds Random
    // again, so that both cases start alike.
    SetUp();
    LevelMeta stored = Fresh()->GetLevelMeta(25);
    // Ends as the last Hard piece of the level. Both patterns have a Hard piece within their first
    // seven places, so a name is always found.
    std::string hard;
    for (auto& p : stored.Pieces)
      if (p.DiffIndex == 2) hard = p.Name;
    k.change(assets, hard);
    LogCapture log;
    // The changed folders take effect only in a new component, since the earlier one has already
    // loaded its own.
    LevelCreator* c = Fresh();
    LevelMeta again = c->GetLevelMeta(25);
    EXPECT_TRUE(log.Contains(k.message + hard)) << log.Text();
    if (k.message.find("Wrong") != std::string::npos) {
      EXPECT_TRUE(log.Contains(hard + ", should be 1, it was 2"));
    }
    EXPECT_EQ(c->LastOrigin(), LevelCreator::LevelOrigin::Generated);
    EXPECT_TRUE(c->ValidateLevel(again));
    // The new level was written over the old one.
    LevelCreator* after = Fresh();
    EXPECT_EQ(after->GetLevelMeta(25), again);
    EXPECT_EQ(after->LastOrigin(), LevelCreator::LevelOrigin::StoredFile);
  }
}

// Files that decode but do not describe the level asked for would play an empty or wrong level.
TEST_F(LevelCreatorTest, StoredFileWithoutPiecesOrOfAnotherLevelIsMadeAgain) {
  struct Case {
    const char* name;
    LevelMeta stored;
    std::string message;
  };
  // A properly made level, wrong only because it will be stored under the file name of level 30.
  LevelMeta otherNumber = Fresh()->GetLevelMeta(31);
  // The third case has the right number and one good piece, yet the empty name is not in the name
  // table, so the whole level is refused rather than played with one piece.
  for (const Case& k : {
           Case{"no pieces", LevelMeta{30, {}}, "has no pieces; generating level 30 again"},
           Case{"another level", otherNumber, "holds level 31; generating level 30 again"},
           Case{"nameless piece", LevelMeta{30, {{"E0", 0}, {"", 0}}},
                "PieceNameToDiffIndex does not contains"},
       }) {
    SCOPED_TRACE(k.name);
    const std::string path = LevelCreator::LevelFilePath(30);
    std::vector<uint8_t> bytes = EncodeLevelFile(k.stored);
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the component reads it. Truncating matters from the second case on, when the level
    // generated by the case before is already there.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    LogCapture log;
    LevelCreator* c = Fresh();
    LevelMeta level = c->GetLevelMeta(30);
    EXPECT_TRUE(log.Contains(k.message)) << log.Text();
    EXPECT_EQ(c->LastOrigin(), LevelCreator::LevelOrigin::Generated);
    EXPECT_EQ(level.Level, 30);
    EXPECT_EQ(level.Pieces.size(), 8u);
    EXPECT_EQ(Fresh()->GetLevelMeta(30), level) << "the new level replaced the bad file";
  }
}

// Only the current level and those ahead can be played again: files of the others go. Bonus level
// -k comes after level k * interval - 1 and leads to level k * interval.
TEST_F(LevelCreatorTest, FilesOfLevelsThatCannotBePlayedAgainAreRemoved) {
  LevelCreator* c = Fresh();
  // There is no catalogue here, so each of these levels is generated and leaves a file.
  for (int level : {-3, -2, -1, 0, 4, 9, 10, 11, 14, 15, 16}) c->GetLevelMeta(level);
  // The prefix alone must not be enough for removal: a name without a level number stays, and so
  // do files of other kinds.
  std::ofstream(assets.dataFolder + "/LastLevelMeta_x") << "not a level file name";
  std::ofstream(assets.dataFolder + "/prefs.json") << "{}";
  struct Case {
    int current;
    std::set<int> kept;
  };
  // The cases run on the same folder, so each starts from what the one before kept. With interval
  // 5, bonus -3 comes after level 14 and leads to 15: being in it ends 10, 11 and 14 but keeps 15
  // and 16.
  for (const Case& k : {
           Case{4, {-3, -2, -1, 4, 9, 10, 11, 14, 15, 16}},  // -1 leads to 5: still ahead
           Case{10, {-3, 10, 11, 14, 15, 16}},               // -2 comes after 9, leads to 10: done
           Case{-3, {-3, 15, 16}},                           // in bonus -3: 15 is next
           Case{16, {16}},
       }) {
    SCOPED_TRACE(k.current);
    c->RemoveFinishedLevelFiles(k.current, 5);
    std::set<int> kept;
    // The range is wider than the levels made above, so a file created by mistake just outside
    // them would show up too.
    for (int level = -5; level < 20; ++level)
      if (fs::exists(LevelCreator::LevelFilePath(level))) kept.insert(level);
    EXPECT_EQ(kept, k.kept);
  }
  EXPECT_TRUE(fs::exists(assets.dataFolder + "/LastLevelMeta_x"));
  EXPECT_TRUE(fs::exists(assets.dataFolder + "/prefs.json"));
}

TEST_F(LevelCreatorTest, ValidationChecksEachRule) {
  LevelCreator* c = Fresh();
  c->PieceNames.erase(c->PieceNames.begin());  // E0 still mapped but no longer listed
  LevelMeta m;
  // A level without pieces passes, because there is no piece to object to. The refusal of an empty
  // stored file is therefore a check of its own, outside ValidateLevel.
  EXPECT_TRUE(c->ValidateLevel(m));
  m.Pieces = {{"E1", 0}, {"E0", 0}};
  LogCapture log;
  EXPECT_FALSE(c->ValidateLevel(m));
  EXPECT_TRUE(log.Contains("[LevelCreator] Does not contains E0"));
  EXPECT_FALSE(LevelCreator::IsPieceUsedInLevel(&m, ""));
  // A null level counts as using nothing, which is what lets a level be created with no previous
  // one.
  EXPECT_FALSE(LevelCreator::IsPieceUsedInLevel(nullptr, "E1"));
  EXPECT_TRUE(LevelCreator::IsPieceUsedInLevel(&m, "E1"));
}

TEST_F(LevelCreatorTest, UnreadableFileIsLoggedWithItsPathAndReplaced) {
  std::string path = assets.dataFolder + "/LastLevelMeta_40";
  {
    // The inner scope closes the stream, so all 2000 bytes are on disk before the component opens
    // the file.
    std::ofstream junk(path, std::ios::binary);
    junk << std::string(2000, 'j');
  }
  LogCapture log;
  LevelCreator* c = Fresh();
  LevelMeta m = c->GetLevelMeta(40);
  EXPECT_TRUE(
      log.Contains("[LevelCreator] Level file " + path + " is not a level: offset 0: no header record"))
      << log.Text();
  EXPECT_EQ(m.Pieces.size(), 9u);
  // Replaced whole: nothing of the junk is left behind the level.
  EXPECT_LT(fs::file_size(path), 2000u);
  EXPECT_EQ(Fresh()->GetLevelMeta(40), m);
}

// A folder that cannot be written costs no level and one message, not one per level.
TEST_F(LevelCreatorTest, LevelIsPlayedWhenItsFileCannotBeWritten) {
  // Neither of these folders exists and the level code does not create them, so each write fails
  // at opening the file.
  assets.dataFolder += "/missing/folder";
  LogCapture log;
  LevelCreator* c = Fresh();
  LevelMeta m = c->GetLevelMeta(33);
  EXPECT_EQ(m.Pieces.size(), 8u);
  for (int level = 34; level < 60; ++level) c->GetLevelMeta(level);
  const std::string line = "[LevelCreator] Cannot write level file ";
  EXPECT_TRUE(log.Contains(line + assets.dataFolder + "/LastLevelMeta_33")) << log.Text();
  // The first and the last occurrence are the same one, so 27 failed writes gave a single message.
  // The check before it rules out that both searches found nothing.
  EXPECT_EQ(log.Text().find(line), log.Text().rfind(line)) << log.Text();
}

// A disk that fills while a level file is written (here a file size limit) leaves no cut or empty
// file behind, and the level is played all the same.
TEST_F(LevelCreatorTest, AFailedLevelFileWriteLeavesNoCutFile) {
  Fresh()->GetLevelMeta(33);
  // Level 34 also has 8 pieces, so its file should be about this size, and a limit of half of it
  // cuts the write partway.
  const uintmax_t size = fs::file_size(assets.dataFolder + "/LastLevelMeta_33");
  // The size limit and the ignored signal apply to a whole process, and a lowered hard limit
  // cannot normally be raised again, so they are confined to a child.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of ending the process
    rlimit limit{size / 2, size / 2};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // Leaves without running destructors or the rest of the test program, so the child neither
    // removes the shared data folder nor reports results. The exit code carries its one check back
    // to the parent.
    std::_Exit(Fresh()->GetLevelMeta(34).Pieces.size() == 8 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(fs::exists(assets.dataFolder + "/LastLevelMeta_34"));
  EXPECT_FALSE(fs::exists(assets.dataFolder + "/LastLevelMeta_34.tmp"));
}

// A catalogue or a level file asking for more than the game builds is refused, not built.
TEST_F(LevelCreatorTest, CataloguesAndLevelFilesBeyondTheirBoundsAreRefused) {
  // E0 and 64 times E1 make 65 pieces, one more than the limit.
  std::string pieces = R"(["E0")";
  for (size_t i = 0; i < LevelCreator::MaxPiecesPerLevel; ++i) pieces += R"(,"E1")";
  assets.catalogue = R"({"Levels":[{"Level":0,"Pieces":)" + pieces + R"(]},{"Level":1,"Pieces":["E0"]},)" +
                     R"({"Level":2147483647,"Pieces":["E0"]}]})";
  LogCapture log;
  LevelCreator* c = Fresh();
  EXPECT_TRUE(log.Contains("Catalogue level 0 with 65 pieces is out of bounds")) << log.Text();
  EXPECT_TRUE(log.Contains("Catalogue level 2147483647 with 1 pieces is out of bounds")) << log.Text();
  // Of the three entries only level 1 is accepted. Level 0 still lies within that count but has no
  // entry, so it is generated with its usual 4 pieces at most.
  EXPECT_EQ(c->PremadeNormalLevelCount(), 1);
  EXPECT_LE(c->GetLevelMeta(0).Pieces.size(), 4u);

  // Padded with copies of its own first piece, so the names and indexes stay valid and the number
  // of pieces is what makes it fail.
  LevelMeta huge = c->CreateNormalLevel(33, nullptr);
  while (huge.Pieces.size() <= LevelCreator::MaxPiecesPerLevel) huge.Pieces.push_back(huge.Pieces.front());
  EXPECT_FALSE(c->ValidateLevel(huge));
  EXPECT_TRUE(log.Contains("Level 33 has 65 pieces, more than 64")) << log.Text();
}

TEST_F(LevelCreatorTest, EmptyPoolLeavesItsPositionsOut) {
  assets.folders["Hard"].clear();
  LogCapture log;
  LevelMeta m = Fresh()->CreateNormalLevel(4, nullptr);  // E M E M
  EXPECT_EQ(Diffs(m), (std::vector<int>{0, 1, 0, 1}));
  // Level 5 is the first with a fifth place, which is Hard. The place is dropped and not filled
  // from another folder, so four pieces remain.
  LevelMeta h = Fresh()->CreateNormalLevel(5, nullptr);  // E M E M H
  EXPECT_EQ(Diffs(h), (std::vector<int>{0, 1, 0, 1}));
  EXPECT_TRUE(log.Contains("No Hard pieces for level 5"));
}

TEST_F(LevelCreatorTest, CreateLevelsMakesACatalogueThatReadsBack) {
  LevelCreator* c = Fresh();
  GameLevelMeta made = c->CreateLevels(25);
  ASSERT_EQ(made.Levels.size(), 25u);
  for (size_t i = 0; i < made.Levels.size(); ++i) {
    EXPECT_EQ(made.Levels[i].Level, static_cast<int>(i));
    EXPECT_EQ(made.Levels[i].Pieces.size(), i < 5 ? 4u : i < 10 ? 5u : i < 20 ? 6u : 7u);
  }
  // Set after the first component has been made, so only a new one can read it.
  assets.catalogue = ToJson(made);
  LevelCreator* reader = Fresh();
  EXPECT_EQ(reader->PremadeNormalLevelCount(), 25);
  LevelMeta level24 = reader->GetLevelMeta(24);
  EXPECT_EQ(reader->LastOrigin(), LevelCreator::LevelOrigin::Catalogue);
  ASSERT_EQ(level24.Pieces.size(), 7u);
  // The catalogue stores bare names. The reader finds the difficulty index again through its own
  // folder table, which is why the index is checked separately below.
  EXPECT_EQ(level24.Pieces[4].Name, made.Levels[24].Pieces[4]);
  EXPECT_EQ(level24.Pieces[4].DiffIndex, 2);
}

// The default source: piece folders, catalogue and data folder through the engine's asset module,
// against a small assets tree of its own.
TEST(LevelCreatorEngineAssets, ReadsFoldersCatalogueAndLevelFilesThroughTheEngine) {
  // This test does not use the fixture, so no fake source is registered and the folder is cleaned
  // by hand at both ends.
  fs::path root = fs::temp_directory_path() / "zarn_levels_engine_assets";
  fs::remove_all(root);
  // Creates the parent folders first, because opening an output file does not create them.
  auto write = [&](const fs::path& rel, const std::string& text) {
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel) << text;
  };
  for (const char* piece : {"Easy/E_a", "Easy/E_b", "Medium/M_a", "Hard/H_a", "Extra/X_a", "Bonus/B_a"})
    write(fs::path("assets/Resources/LevelPieces") / (std::string(piece) + ".json"), R"({"components": []})");
  write("assets/Resources/LevelJson/ActualLevelData_C.json",
        R"({"Levels":[{"Level":0,"Pieces":["E_b","H_a"]}]})");
  Paths::SetAssetsRoot((root / "assets").string());
  Paths::SetDataFolder((root / "data").string());
  // A missing data folder is not created when a level is stored, so it has to exist beforehand.
  fs::create_directories(root / "data");
  // Assets that other tests in this process loaded from another root must not be served from the
  // cache.
  Resources::ClearCache();
  {
    // The inner scope destroys the engine and its component before the paths are reset and the
    // files removed.
    Engine engine;
    auto* c = engine.CreateNode("LevelCreator")->AddComponent<LevelCreator>();
    c->Init();
    EXPECT_EQ(c->PieceNames, (std::vector<std::string>{"E_a", "E_b", "M_a", "H_a", "X_a", "B_a"}));
    EXPECT_EQ(c->GetLevelMeta(0).Pieces, (std::vector<LevelPieceMeta>{{"E_b", 0}, {"H_a", 2}}));
    // Level 1 wants Easy, Medium, Easy, Medium, but there is one Medium piece, so M_a has to
    // appear twice to reach four.
    LevelMeta generated = c->GetLevelMeta(1);
    EXPECT_EQ(generated.Pieces.size(), 4u);
    EXPECT_TRUE(fs::exists(root / "data" / "LastLevelMeta_1"));
    ASSERT_NE(c->PiecesOf(4).size(), 0u);
    // Unlike the fake source, the engine's source supplies loaded templates.
    EXPECT_NE(c->PiecesOf(4)[0].Template, nullptr);
  }
  Paths::SetAssetsRoot("");
  Paths::SetDataFolder("");
  Resources::ClearCache();
  fs::remove_all(root);
}
}  // namespace
}  // namespace zarn
