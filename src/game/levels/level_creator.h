// LevelCreator answers which pieces, in which order, make level N. The first levels, normal and
// bonus, come from the premade catalogue; every later one is generated from the piece folders by
// fixed tables that grow the piece count and the share of hard pieces with the level number, and is
// stored in its own file in the data folder, so a level number keeps its layout across restarts
// (the files of levels the player has passed are removed). A stored level that names a piece that is
// gone or in another folder, has no pieces, or holds another level's number is generated again.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "game/levels/level_assets.h"
#include "game/levels/level_meta.h"

namespace zarn {

class LevelCreator : public Component {
  ZARN_COMPONENT(LevelCreator)

 public:
  static constexpr int BonusDiffIndex = 4;
  static constexpr int BonusLevelPieceCount = 6;
  static constexpr std::string_view LastLevelFileName = "/LastLevelMeta";
  /// Folder of each difficulty index under "LevelPieces/".
  static constexpr std::array<std::string_view, 5> DiffFolderNames = {"Easy", "Medium", "Hard", "Extra",
                                                                      "Bonus"};

  /// Difficulty index by position in a normal level.
  static constexpr std::array<int, 10> BasicLevels = {0, 1, 0, 1, 2, 0, 2, 0, 1, 2};
  static constexpr std::array<int, 10> AdvancedLevels = {0, 2, 1, 2, 0, 2, 1, 2, 1, 2};
  /// Rows of {first level, end level (exclusive), piece count, row of LevelDiffSample}.
  static constexpr std::array<std::array<int, 4>, 7> LevelPieceCounts = {{
      {0, 5, 4, 0},
      {5, 10, 5, 0},
      {10, 20, 6, 1},
      {20, 30, 7, 2},
      {30, 40, 8, 3},
      {40, 50, 9, 4},
      {50, 2147483647, 10, 5},
  }};
  /// Column = level mod 10: 'a' picks AdvancedLevels, 'b' BasicLevels.
  static constexpr std::array<std::string_view, 6> LevelDiffSample = {
      "bbbbbbbbbb", "bbbbabbbbb", "bbabbbbabb", "abbbabbbab", "bababbabab", "bababababa",
  };

  /// Where the last GetLevelMeta answer came from (tools and tests report it).
  enum class LevelOrigin { Catalogue, StoredFile, Generated };

  /// The highest level number (and lowest bonus level, negated) stored or played: far past any
  /// player, far from overflow in level + 1 or -level * interval.
  static constexpr int MaxLevelNumber = 9'999'999;
  /// Bounds on what a catalogue or a level file may ask the game to build, far past real content
  /// (a level has at most 10 pieces, a shipped catalogue a few dozen levels); more is refused.
  static constexpr size_t MaxPiecesPerLevel = 64;
  static constexpr size_t MaxCatalogueLevels = 100'000;

  /// Levels that the authoring operation CreateLevels makes (scene value).
  int Count = 0;

 private:
  std::map<int, LevelMeta> _levels;
  std::vector<LevelPieceTemplate> _easyPieces, _mediumPieces, _hardPieces, _extraPieces, _bonusPieces;
  std::optional<LevelMeta> _lastCreatedLevelMeta;
  int _premadeNormalLevelCount = 0;
  int _premadeBonusLevelCount = 0;

 public:
  /// Easy, Medium, Hard: the pools normal levels are generated from.
  std::array<std::vector<LevelPieceTemplate>, 3> Pieces;
  /// Every template name of the five folders, in folder order.
  std::vector<std::string> PieceNames;
  std::unordered_map<std::string, int> PieceNameToDiffIndex;

  void Awake() override;
  void OnEnable() override;
  void VisitFields(FieldVisitor& v) override;

  /// Loads the five piece folders and the name tables.
  void LoadAssets();
  /// Reads the catalogue; once, when the game scene is ready.
  void Init();
  /// The premade level, or the stored or newly generated one past the catalogue. Never fails.
  LevelMeta GetLevelMeta(int level);
  /// The level from its file when that is readable and valid, else a new one written to the file.
  LevelMeta GenerateLevelFile(int level);
  LevelMeta CreateLevel(int level, const LevelMeta* prevLevel);
  /// Avoids the names of `prevLevel` (may be null) and repeats within the level where it can.
  LevelMeta CreateNormalLevel(int level, const LevelMeta* prevLevel);
  LevelMeta CreateBonusLevel(int level);
  static bool IsPieceUsedInLevel(const LevelMeta* level, std::string_view pieceName);
  /// Logs the first piece that names no template or the wrong folder.
  bool ValidateLevel(const LevelMeta& level) const;
  /// Authoring: levels 0..count-1, each generated against the one before it, as a catalogue.
  GameLevelMeta CreateLevels(int count);

  /// Removes the stored files of levels the player can no longer reach from `current`: normal levels
  /// below it and bonus levels already passed (bonus level -k comes before level k * bonusInterval).
  /// Returns how many were removed.
  int RemoveFinishedLevelFiles(int current, int bonusInterval) const;

  /// Data folder + LastLevelFileName + "_" + level.
  static std::string LevelFilePath(int level);
  LevelOrigin LastOrigin() const { return _lastOrigin; }
  int PremadeNormalLevelCount() const { return _premadeNormalLevelCount; }
  int PremadeBonusLevelCount() const { return _premadeBonusLevelCount; }
  /// Templates of one difficulty index (0..4); empty for other indices.
  const std::vector<LevelPieceTemplate>& PiecesOf(int diffIndex) const;

 private:
  std::optional<LevelMeta> ReadLevelFile(const std::string& path) const;
  void WriteLevelFile(const std::string& path, const LevelMeta& level);
  /// A name from `pool` not yet in `built` nor `prevLevel`, within 21 draws; nullopt for an empty pool.
  static std::optional<std::string> DrawName(const std::vector<LevelPieceTemplate>& pool,
                                             const LevelMeta& built, const LevelMeta* prevLevel);

  bool _assetsLoaded = false;
  LevelOrigin _lastOrigin = LevelOrigin::Generated;
  double _writeFailureReported = -1e9;  // steady-clock seconds of the last message
  int _writeFailuresUnreported = 0;
};

}  // namespace zarn
