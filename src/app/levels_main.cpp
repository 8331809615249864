// zarn_levels: the level tool behind `./zarn levels`.
//   decode FILE                       a level file as JSON; exit 1 with the reason when malformed
//   encode JSON FILE                  JSON (a file, or the text itself) to a level file
//   show N [--data-dir DIR]           the pieces level N gets, and where they come from
//   catalogue --count N [--bonus K] [--seed S] [--out FILE]
//                                     a catalogue made by CreateLevels (plus K bonus levels)
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/runner_options.h"
#include "engine/assets/json.h"
#include "engine/assets/paths.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/log/log.h"
#include "game/levels/level_creator.h"
#include "game/levels/level_file_codec.h"

namespace zarn {
namespace {

int Usage() {
  std::cerr << "usage: zarn levels decode FILE\n"
               "       zarn levels encode JSON FILE\n"
               "       zarn levels show N [--data-dir DIR]\n"
               "       zarn levels catalogue --count N [--bonus K] [--seed S] [--out FILE]\n";
  return 2;
}

// Largest catalogue the tool makes: every level the runner accepts (0 to 99999), some 200 MB of
// memory at most (a million took 2.1 GB); a shipped catalogue holds a few dozen.
constexpr int kMaxCatalogueCount = 100'000;
constexpr int kMaxCatalogueBonus = 10'000;

// SIGTERM and SIGINT end the tool at once, with a line and the shell's status for the signal: it
// holds nothing worth saving, and its files are written whole or not at all (WriteWhole).
void StopNow(int sig) {
  const char line[] = "zarn levels: stopped by signal\n";
  [[maybe_unused]] const ssize_t n = ::write(2, line, sizeof line - 1);
  ::_exit(128 + sig);
}

void InstallStop() {
  struct sigaction action {};
  action.sa_handler = StopNow;
  sigemptyset(&action.sa_mask);
  // Also where the shell started the tool with the signals ignored (a background job).
  for (int sig : {SIGTERM, SIGINT}) ::sigaction(sig, &action, nullptr);
}

// A stop that arrives while the file is written waits for the write (temporary file and rename).
bool WriteWhole(const std::string& path, std::string_view bytes, std::string& error) {
  sigset_t stops, before;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  ::sigprocmask(SIG_BLOCK, &stops, &before);
  const bool written = Files::WriteAtomic(path, bytes, &error);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  return written;
}

// The error_code overload does not throw: a missing or unreadable path simply counts as no folder.
bool IsFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

// Reads in 4096-byte chunks and stops once past kMaxLevelFileBytes, so a huge file cannot fill
// memory; `out` then holds at most that many bytes. Folders are refused first because on Linux an
// ifstream can open one and fail only when reading.
bool ReadBytes(const std::string& path, std::vector<uint8_t>& out) {
  if (IsFolder(path)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  char buffer[4096];
  while (in && out.size() <= kMaxLevelFileBytes) {
    in.read(buffer, sizeof buffer);
    out.insert(out.end(), buffer, buffer + in.gcount());
  }
  if (out.size() > kMaxLevelFileBytes) out.resize(kMaxLevelFileBytes);
  // Reaching the end of the file sets eofbit and failbit, so only badbit tells a real read error
  // from a normal end.
  return !in.bad();
}

// Base 10, the whole text, within 32 bits; `out` keeps its value on failure. Unlike the parser of
// the level lists, strtol skips leading spaces and accepts "+1". Empty text needs its own test,
// since *end is then the terminator, as after a good number.
bool ParseInt(const std::string& text, int& out) {
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || v < -2147483648L || v > 2147483647L) return false;
  out = static_cast<int>(v);
  return true;
}

// The JSON goes to stdout and the reasons to stderr, so the output can be redirected to a file.
int Decode(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!ReadBytes(path, bytes)) {
    std::cerr << "zarn levels: cannot read " << path << "\n";
    return 1;
  }
  LevelFileContent level;
  std::string error;
  if (!ReadLevelFileContent(bytes, level, error)) {
    std::cerr << "zarn levels: " << path << " is not a level file: " << error << "\n";
    return 1;
  }
  std::cout << DumpJson(LevelFileContentJson(level)) << "\n";
  return 0;
}

int Encode(const std::string& json, const std::string& path) {
  std::string text = json;
  bool literal = !json.empty() && json.front() == '{';
  if (!literal) {
    std::ifstream in(json, std::ios::binary);
    if (IsFolder(json) || !in) {
      std::cerr << "zarn levels: cannot read " << json << "\n";
      return 1;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  LevelMeta level;
  if (!FromJson(text, level, literal ? "JSON argument" : json)) return 1;  // reasons were logged
  std::vector<uint8_t> bytes = EncodeLevelFile(level);
  if (IsFolder(path)) {
    std::cerr << "zarn levels: cannot write " << path << ": it is a folder\n";
    return 1;
  }
  std::string error;
  if (!WriteWhole(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, error)) {
    std::cerr << "zarn levels: " << error << "\n";
    return 1;
  }
  return 0;
}

int Show(int number) {
  Engine engine;
  auto* creator = engine.CreateNode("LevelCreator")->AddComponent<LevelCreator>();
  creator->Init();
  // The levels the game itself accepts (zarnball --level).
  const int lastLevel = LevelRange{}.lastLevel, bonusLevels = creator->PremadeBonusLevelCount();
  if (number > lastLevel || number < -bonusLevels) {
    std::cerr << "zarn levels: level " << number << " is out of range: levels are 0 to " << lastLevel
              << (bonusLevels > 0 ? ", bonus levels -1 to -" + std::to_string(bonusLevels)
                                  : std::string(", no bonus levels in the catalogue"))
              << "\n";
    return 2;
  }
  LevelMeta level = creator->GetLevelMeta(number);
  std::string where;
  switch (creator->LastOrigin()) {
    case LevelCreator::LevelOrigin::Catalogue:
      where = "premade, from the catalogue";
      break;
    case LevelCreator::LevelOrigin::StoredFile:
      where = "generated earlier, read from " + LevelCreator::LevelFilePath(number);
      break;
    case LevelCreator::LevelOrigin::Generated:
      where = "generated now, stored in " + LevelCreator::LevelFilePath(number);
      break;
  }
  std::cout << (number < 0 ? "bonus level " : "level ") << number;
  if (number >= 0) std::cout << " (shown as " << static_cast<long long>(number) + 1 << ")";
  std::cout << ": " << level.Pieces.size() << " pieces, " << where << "\n";
  for (const LevelPieceMeta& p : level.Pieces) {
    const char* folder = p.DiffIndex >= 0 && p.DiffIndex < 5
                             ? LevelCreator::DiffFolderNames[static_cast<size_t>(p.DiffIndex)].data()
                             : "?";
    std::cout << "  " << p.Name << "  (" << folder << ")\n";
  }
  return 0;
}

int Catalogue(int count, int bonus, const std::string& outPath) {
  Engine engine;
  auto* creator = engine.CreateNode("LevelCreator")->AddComponent<LevelCreator>();
  GameLevelMeta catalogue = creator->CreateLevels(count);
  for (int i = 1; i <= bonus; ++i) {
    LevelMeta b = creator->CreateBonusLevel(-i);
    LevelMetaFile entry;
    entry.Level = b.Level;
    for (const LevelPieceMeta& p : b.Pieces) entry.Pieces.push_back(p.Name);
    catalogue.Levels.push_back(std::move(entry));
  }
  std::string text = ToJson(catalogue, 2) + "\n";
  if (outPath.empty()) {
    std::cout << text;
    return 0;
  }
  // Whole or not at all: a stop or a full disk never leaves half a catalogue.
  std::string error;
  if (!WriteWhole(outPath, text, error)) {
    std::cerr << "zarn levels: " << error << "\n";
    return 1;
  }
  return 0;
}

int Run(std::vector<std::string> args) {
  if (args.empty()) return Usage();
  std::string cmd = args[0];
  // Options anywhere after the command.
  std::string dataDir, outPath;
  int count = -1, bonus = 0, seed = -1;
  std::vector<std::string> plain;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool hasValue = i + 1 < args.size();
    if (a == "--data-dir" && hasValue) {
      dataDir = args[++i];
    } else if (a == "--out" && hasValue) {
      outPath = args[++i];
    } else if ((a == "--count" || a == "--bonus" || a == "--seed") && hasValue) {
      int v;
      if (!ParseInt(args[++i], v) || v < 0) {
        std::cerr << "zarn levels: " << a << " needs a number of 0 or more\n";
        return 2;
      }
      (a == "--count" ? count : a == "--bonus" ? bonus : seed) = v;
    } else if (a.rfind("--", 0) == 0) {
      std::cerr << "zarn levels: unknown option " << a << "\n";
      return Usage();
    } else {
      plain.push_back(a);
    }
  }
  if (dataDir.empty() && cmd == "show") {
    // As for a harness run of the game: level files go to a fresh scratch folder, never into the
    // player's data folder.
    std::string why;
    dataDir = Files::MakeScratchFolder("zarn-levels-", &why);
    if (dataDir.empty()) {
      std::cerr << "zarn levels: cannot make a scratch data folder: " << why << "\n";
      return 1;
    }
    std::cerr << "zarn levels: a scratch data folder: " << dataDir << " (--data-dir to choose one)\n";
  }
  if (!dataDir.empty()) Paths::SetDataFolder(dataDir);
  if (seed >= 0) Random::InitState(static_cast<uint32_t>(seed));

  if (cmd == "decode" && plain.size() == 1) return Decode(plain[0]);
  if (cmd == "encode" && plain.size() == 2) return Encode(plain[0], plain[1]);
  int number;
  if (cmd == "show" && plain.size() == 1) {
    if (!ParseInt(plain[0], number)) {
      std::cerr << "zarn levels: " << plain[0] << " is not a level number\n";
      return 2;
    }
    return Show(number);
  }
  if (count > kMaxCatalogueCount || bonus > kMaxCatalogueBonus) {
    std::cerr << "zarn levels: at most --count " << kMaxCatalogueCount << " and --bonus "
              << kMaxCatalogueBonus << "\n";
    return 2;
  }
  if (cmd == "catalogue" && plain.empty() && count >= 0) return Catalogue(count, bonus, outPath);
  return Usage();
}

}  // namespace
}  // namespace zarn

int main(int argc, char** argv) {
  zarn::InstallStop();
  std::vector<std::string> args(argv + 1, argv + argc);
  return zarn::Run(std::move(args));
}
