/*
 * Turns a level number into an ordered list of named pieces. LoadAssets fills the piece pools and
 * the name table, then Init reads the catalogue through that table, so Init has to run after it.
 * GetLevelMeta answers from the catalogue where it can and otherwise goes to GenerateLevelFile,
 * which takes the level's stored file if it passes the checks or draws a new level and writes it.
 * The last level that passed through GenerateLevelFile is remembered so that the next normal level
 * can avoid its pieces. Trouble with a catalogue, a file or a pool is logged and play goes on with
 * what is left.
 */
#include "game/levels/level_creator.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <fstream>
#include <iterator>

#include "engine/assets/json.h"
#include "engine/assets/paths.h"
#include "engine/core/component_registry.h"
#include "engine/log/log.h"
#include "game/levels/level_file_codec.h"
#include "util/collections.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(LevelCreator);

namespace {
constexpr std::string_view kLog = "LevelCreator";
constexpr std::string_view kCataloguePath = "LevelJson/ActualLevelData_C";
// Bounds the search for an unused name, since a small pool may have none left.
constexpr int kMaxDraws = 21;
}  // namespace

void LevelCreator::Awake() { LoadAssets(); }

// Covers a component that is enabled before its tables were loaded; after a load this does
// nothing.
void LevelCreator::OnEnable() {
  if (!_assetsLoaded) LoadAssets();
}

void LevelCreator::VisitFields(FieldVisitor& v) { Visit(v, "Count", Count); }

// Can be called again: the pools are assigned anew and the name tables cleared, so nothing piles
// up.
void LevelCreator::LoadAssets() {
  LevelAssetSource& assets = LevelAssets();
  // The order must match DiffFolderNames, because the position in this array becomes the
  // difficulty index stored with each piece.
  std::vector<LevelPieceTemplate>* folders[5] = {&_easyPieces, &_mediumPieces, &_hardPieces, &_extraPieces,
                                                 &_bonusPieces};
  size_t total = 0;
  for (size_t d = 0; d < 5; ++d) {
    *folders[d] = assets.LoadPieces("LevelPieces/" + std::string(DiffFolderNames[d]));
    total += folders[d]->size();
  }
  // These are copies in index order 0, 1, 2, the values that BasicLevels and AdvancedLevels hold.
  Pieces = {_easyPieces, _mediumPieces, _hardPieces};
  PieceNameToDiffIndex.clear();
  PieceNames.clear();
  PieceNames.reserve(total);
  for (size_t d = 0; d < 5; ++d) {
    for (const LevelPieceTemplate& t : *folders[d]) {
      PieceNames.push_back(t.Name);
      PieceNameToDiffIndex[t.Name] = static_cast<int>(d);  // a name in two folders keeps the later one
    }
  }
  _assetsLoaded = true;
}

void LevelCreator::Init() {
  // With the map empty and both counts at zero, an early return below leaves GetLevelMeta
  // generating all levels, bonus ones included.
  _levels.clear();
  _premadeNormalLevelCount = 0;
  _premadeBonusLevelCount = 0;
  std::optional<std::string> text = LevelAssets().LoadText(kCataloguePath);
  if (!text) {
    Log::Error(kLog, "No level catalogue at " + std::string(kCataloguePath) + "; every level is generated");
    return;
  }
  GameLevelMeta catalogue;
  FromJson(*text, catalogue, kCataloguePath);  // wrong members are logged; what was read is used
  if (catalogue.Levels.size() > MaxCatalogueLevels) {
    Log::Error(kLog, "The catalogue holds " + std::to_string(catalogue.Levels.size()) +
                         " levels, more than " + std::to_string(MaxCatalogueLevels) +
                         "; the rest are generated");
    catalogue.Levels.resize(MaxCatalogueLevels);
  }
  for (const LevelMetaFile& entry : catalogue.Levels) {
    // Tests both signs instead of taking an absolute value, which would overflow for the lowest
    // int.
    if (entry.Level > MaxLevelNumber || entry.Level < -MaxLevelNumber ||
        entry.Pieces.size() > MaxPiecesPerLevel) {
      Log::Error(kLog, "Catalogue level " + std::to_string(entry.Level) + " with " +
                           std::to_string(entry.Pieces.size()) + " pieces is out of bounds (levels to " +
                           std::to_string(MaxLevelNumber) + ", " + std::to_string(MaxPiecesPerLevel) +
                           " pieces); it is not used");
      continue;
    }
    LevelMeta level;
    level.Level = entry.Level;
    for (const std::string& name : entry.Pieces) {
      auto it = PieceNameToDiffIndex.find(name);
      if (it == PieceNameToDiffIndex.end()) {
        // A shipped-content defect: the level is still played without that piece.
        Log::Error(kLog, "Catalogue level " + std::to_string(entry.Level) + " names unknown piece " + name);
        continue;
      }
      // The catalogue stores names alone, so the difficulty index comes from the folder the piece
      // was loaded from.
      level.Pieces.emplace_back(name, it->second);
    }
    _levels[entry.Level] = std::move(level);
    if (entry.Level < 0)
      ++_premadeBonusLevelCount;
    else
      ++_premadeNormalLevelCount;
  }
}

LevelMeta LevelCreator::GetLevelMeta(int level) {
  // The counts are read as unbroken runs: normal levels from 0 up, bonus levels from -1 down. With
  // 40 normal and 8 bonus levels, 39 and -8 are premade while 40 and -9 are not. The widening
  // keeps the negation of the lowest int from overflowing.
  bool premade =
      level >= 0 ? level < _premadeNormalLevelCount : -static_cast<int64_t>(level) <= _premadeBonusLevelCount;
  if (premade) {
    auto it = _levels.find(level);
    if (it != _levels.end()) {
      _lastOrigin = LevelOrigin::Catalogue;
      return it->second;
    }
    Log::Error(kLog, "Level " + std::to_string(level) + " is missing from the catalogue; generating it");
  }
  return GenerateLevelFile(level);
}

LevelMeta LevelCreator::GenerateLevelFile(int level) {
  std::string path = LevelFilePath(level);
  std::optional<LevelMeta> stored = ReadLevelFile(path);
  // The number inside the file is compared with the one asked for, so a file copied or renamed to
  // another level's path is not played as that level.
  if (stored && stored->Level != level) {
    Log::Error(kLog, "Level file " + path + " holds level " + std::to_string(stored->Level) +
                         "; generating level " + std::to_string(level) + " again");
    // Emptying `stored` sends the code to the generating branch, whose write then replaces the bad
    // file.
    stored.reset();
  } else if (stored && stored->Pieces.empty()) {
    // Needs its own test because ValidateLevel finds nothing to object to in an empty list.
    Log::Error(kLog,
               "Level file " + path + " has no pieces; generating level " + std::to_string(level) + " again");
    stored.reset();
  }
  LevelMeta result;
  if (stored && ValidateLevel(*stored)) {
    result = std::move(*stored);
    _lastOrigin = LevelOrigin::StoredFile;
  } else {
    // The level to avoid is the last one this method returned, read or generated. Catalogue
    // answers don't update it, and after a restart there is none until the first call ends.
    result = CreateLevel(level, _lastCreatedLevelMeta ? &*_lastCreatedLevelMeta : nullptr);
    WriteLevelFile(path, result);
    _lastOrigin = LevelOrigin::Generated;
  }
  _lastCreatedLevelMeta = result;
  return result;
}

LevelMeta LevelCreator::CreateLevel(int level, const LevelMeta* prevLevel) {
  return level < 0 ? CreateBonusLevel(level) : CreateNormalLevel(level, prevLevel);
}

// One draw plus up to 20 redraws. If the last one is still a repeat it is returned anyway, so a
// pool smaller than the level needs gives duplicates instead of a gap.
std::optional<std::string> LevelCreator::DrawName(const std::vector<LevelPieceTemplate>& pool,
                                                  const LevelMeta& built, const LevelMeta* prevLevel) {
  if (pool.empty()) return std::nullopt;
  std::string name = CollectionExtensions::PickRandom(pool).Name;
  for (int draws = 1;
       draws < kMaxDraws && (IsPieceUsedInLevel(&built, name) || IsPieceUsedInLevel(prevLevel, name));
       ++draws)
    name = CollectionExtensions::PickRandom(pool).Name;
  return name;
}

// Expects a level of 0 or more, as CreateLevel ensures, since level % 10 is used as an index.
LevelMeta LevelCreator::CreateNormalLevel(int level, const LevelMeta* prevLevel) {
  LevelMeta result;
  result.Level = level;
  int count = 0;
  int sampleRow = 0;
  for (const auto& row : LevelPieceCounts) {
    if (row[0] <= level && level < row[1]) {
      count = row[2];
      sampleRow = row[3];
      break;
    }
  }
  // Level 22 falls in the row {20, 30, 7, 2}: seven pieces and sample row 2, "bbabbbbabb". Its
  // column 2 is 'a', so AdvancedLevels gives 0, 2, 1, 2, 0, 2, 1: Easy, Hard, Medium, Hard, Easy,
  // Hard, Medium. Level 23 has 'b' in column 3 and follows BasicLevels.
  const auto& pattern =
      LevelDiffSample[static_cast<size_t>(sampleRow)][static_cast<size_t>(level % 10)] == 'a' ? AdvancedLevels
                                                                                              : BasicLevels;
  for (int i = 0; i < count; ++i) {
    int d = pattern[static_cast<size_t>(i)];
    std::optional<std::string> name = DrawName(Pieces[static_cast<size_t>(d)], result, prevLevel);
    if (!name) {
      Log::Error(kLog, "No " + std::string(DiffFolderNames[static_cast<size_t>(d)]) + " pieces for level " +
                           std::to_string(level) + "; the position stays empty");
      continue;
    }
    result.Pieces.emplace_back(std::move(*name), d);
  }
  return result;
}

LevelMeta LevelCreator::CreateBonusLevel(int level) {
  LevelMeta result;
  result.Level = level;
  for (int i = 0; i < BonusLevelPieceCount; ++i) {
    // No previous level is passed, so a bonus level avoids repeats within itself but may share
    // pieces with the bonus level before it.
    std::optional<std::string> name = DrawName(_bonusPieces, result, nullptr);
    if (!name) {
      Log::Error(kLog, "No Bonus pieces for level " + std::to_string(level) + "; the position stays empty");
      continue;
    }
    result.Pieces.emplace_back(std::move(*name), BonusDiffIndex);
  }
  return result;
}

// A null level counts as using nothing, which lets DrawName run without a previous level.
bool LevelCreator::IsPieceUsedInLevel(const LevelMeta* level, std::string_view pieceName) {
  if (!level || pieceName.empty()) return false;
  for (const LevelPieceMeta& p : level->Pieces)
    if (p.Name == pieceName) return true;
  return false;
}

bool LevelCreator::ValidateLevel(const LevelMeta& level) const {
  if (level.Pieces.size() > MaxPiecesPerLevel) {
    Log::Error(kLog, "Level " + std::to_string(level.Level) + " has " + std::to_string(level.Pieces.size()) +
                         " pieces, more than " + std::to_string(MaxPiecesPerLevel));
    return false;
  }
  for (const LevelPieceMeta& p : level.Pieces) {
    auto it = PieceNameToDiffIndex.find(p.Name);
    if (it == PieceNameToDiffIndex.end()) {
      Log::Error(kLog, "PieceNameToDiffIndex does not contains " + p.Name);
      return false;
    }
    bool listed = false;
    for (const std::string& n : PieceNames) listed = listed || n == p.Name;
    if (!listed) {
      Log::Error(kLog, "Does not contains " + p.Name);
      return false;
    }
    // A piece moved to another folder since the file was written fails here, and GenerateLevelFile
    // then draws the level afresh.
    if (it->second != p.DiffIndex) {
      Log::Error(kLog, "Wrong diff index for: " + p.Name + ", should be " + std::to_string(it->second) +
                           ", it was " + std::to_string(p.DiffIndex));
      return false;
    }
  }
  return true;
}

// Makes normal levels alone and writes no files; `prev` is local, so the level remembered for play
// is untouched.
GameLevelMeta LevelCreator::CreateLevels(int count) {
  GameLevelMeta catalogue;
  std::optional<LevelMeta> prev;
  for (int level = 0; level < count; ++level) {
    LevelMeta made = CreateNormalLevel(level, prev ? &*prev : nullptr);
    LevelMetaFile entry;
    entry.Level = level;
    for (const LevelPieceMeta& p : made.Pieces) entry.Pieces.push_back(p.Name);
    catalogue.Levels.push_back(std::move(entry));
    prev = std::move(made);
  }
  return catalogue;
}

int LevelCreator::RemoveFinishedLevelFiles(int current, int bonusInterval) const {
  // A zero interval would make the product below 0 for each bonus file, and all of them would
  // count as passed. 64 bits keep the product from overflowing.
  const int64_t interval = std::max(bonusInterval, 1);
  const std::string folder = LevelAssets().DataFolder();
  // Drops the leading slash, because the listing is matched by bare file name.
  const std::string prefix = std::string(LastLevelFileName.substr(1)) + "_";
  int removed = 0;
  for (const std::string& name : Files::List(folder)) {
    if (!name.starts_with(prefix)) continue;
    const std::string_view digits = std::string_view(name).substr(prefix.size());
    int level = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), level);
    // The whole rest of the name must be a number, minus sign allowed, so a file with some other
    // suffix is left alone.
    if (ec != std::errc() || end != digits.data() + digits.size()) continue;
    // With interval 5 and current 12, normal levels below 12 go, and so do bonus -1 and -2 (5 and
    // 10 are at most 12), while -3 (15) stays. With current -2, normal levels below 10 and bonus
    // -1 go.
    const bool finished = level >= 0
                              ? (current >= 0 ? level < current : level < -int64_t{current} * interval)
                              : (current >= 0 ? -int64_t{level} * interval <= current : level > current);
    if (finished && Files::Remove(folder + "/" + name)) ++removed;
  }
  return removed;
}

std::string LevelCreator::LevelFilePath(int level) {
  // LastLevelFileName brings its own slash. Bonus level -3 ends in "/LastLevelMeta_-3", the form
  // RemoveFinishedLevelFiles parses.
  return LevelAssets().DataFolder() + std::string(LastLevelFileName) + "_" + std::to_string(level);
}

const std::vector<LevelPieceTemplate>& LevelCreator::PiecesOf(int diffIndex) const {
  // Static, so the reference returned for an unknown index stays valid.
  static const std::vector<LevelPieceTemplate> kNone;
  switch (diffIndex) {
    case 0:
      return _easyPieces;
    case 1:
      return _mediumPieces;
    case 2:
      return _hardPieces;
    case 3:
      return _extraPieces;
    case 4:
      return _bonusPieces;
    default:
      return kNone;
  }
}

std::optional<LevelMeta> LevelCreator::ReadLevelFile(const std::string& path) const {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;  // not generated yet
  std::vector<uint8_t> bytes;
  char buffer[4096];
  while (in && bytes.size() <= kMaxLevelFileBytes) {
    in.read(buffer, sizeof buffer);
    // The final read usually comes up short and sets the fail state, yet its gcount bytes still
    // belong to the file.
    bytes.insert(bytes.end(), buffer, buffer + in.gcount());
  }
  if (in.bad()) {
    Log::Error(kLog, "Cannot read level file " + path);
    return std::nullopt;
  }
  // The graph ends long before the cap; what follows its end is ignored anyway.
  if (bytes.size() > kMaxLevelFileBytes) bytes.resize(kMaxLevelFileBytes);
  LevelMeta level;
  std::string error;
  // GenerateLevelFile treats an undecodable file like an absent one and writes a new level over
  // it.
  if (!DecodeLevelFile(bytes, level, error)) {
    Log::Error(kLog, "Level file " + path + " is not a level: " + error);
    return std::nullopt;
  }
  return level;
}

void LevelCreator::WriteLevelFile(const std::string& path, const LevelMeta& level) {
  // By atomic replace, as the store is: a full disk leaves the old file or none, never a cut one.
  std::vector<uint8_t> bytes = EncodeLevelFile(level);
  std::string error;
  if (Files::WriteAtomic(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, &error)) return;
  // A folder that cannot be written fails every level: said once, then at most once a minute.
  const double now =
      std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  // The starting value of -1e9 lies far enough back that the first failure is reported at once.
  if (now - _writeFailureReported < 60) {
    ++_writeFailuresUnreported;
    return;
  }
  std::string line = "Cannot write level file " + path + " (" + error + "); level " +
                     std::to_string(level.Level) + " is played without it";
  line += _writeFailuresUnreported
              ? " (" + std::to_string(_writeFailuresUnreported) + " more failed since the last message)"
              : std::string("; further failures are reported at most once a minute");
  Log::Error(kLog, line);
  _writeFailureReported = now;
  _writeFailuresUnreported = 0;
}

}  // namespace zarn
