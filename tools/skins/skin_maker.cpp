// skin_maker: writes every skin the game ships — the ball and hole textures (drawn by
// skin_textures.cpp) under Resources/Skins/, and one record per skin under Resources/SkinData/ with
// its kind, order, quest and the name of its panel picture (Skins/Panels, drawn from the finished
// skin by skin_pictures, which needs GL and so is a tool of its own). It owns its folders: files no skin
// makes are removed (or, with
// --check, reported). The quests are spread so a new player unlocks something every two or three
// levels at first, then less often.
//   skin_maker RESOURCES_DIR           write
//   skin_maker --check RESOURCES_DIR   compare only; exit 1 on any difference
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "skin_textures.h"

namespace fs = std::filesystem;

namespace {

enum Kind { kHole = 0, kPlayer = 1, kBall = 2 };
enum Quest { kMultipleVideoWatch = 0, kReachLevel = 1, kRewardedVideo = 2, kSpendGem = 3, kFree = -1 };

struct Skin {
  const char* name;
  Kind kind;
  const char* look;  // ball/hole: the texture's pattern ("" for none); character: its template's variant
  Quest quest;
  int value;
  float rgb[3];  // character: the body colour
};

// Catalogue order is this order. The free records are what a fresh install uses.
const Skin kSkins[] = {
    {"ball_default", kBall, "classic", kFree, 0, {}},
    {"default", kPlayer, "", kFree, 0, {0.2f, 0.55f, 1}},
    {"hole_default", kHole, "", kFree, 0, {}},
    {"ball_beach", kBall, "beach", kReachLevel, 2, {}},
    {"hole_rings", kHole, "rings", kReachLevel, 4, {}},
    {"player_red", kPlayer, "", kReachLevel, 6, {0.9f, 0.22f, 0.25f}},
    {"ball_stripes", kBall, "stripes", kReachLevel, 9, {}},
    {"ball_dots", kBall, "dots", kRewardedVideo, 0, {}},
    {"hole_swirl", kHole, "swirl", kRewardedVideo, 0, {}},
    {"player_green", kPlayer, "", kSpendGem, 150, {0.2f, 0.75f, 0.35f}},
    {"ball_sunset", kBall, "sunset", kReachLevel, 12, {}},
    {"ball_candy", kBall, "candy", kSpendGem, 250, {}},
    {"player_orange", kPlayer, "", kRewardedVideo, 0, {1, 0.55f, 0.1f}},
    {"hole_lava", kHole, "lava", kReachLevel, 16, {}},
    {"ball_melon", kBall, "melon", kMultipleVideoWatch, 3, {}},
    {"player_purple", kPlayer, "", kReachLevel, 20, {0.55f, 0.3f, 0.85f}},
    {"ball_tennis", kBall, "tennis", kSpendGem, 400, {}},
    {"hole_ice", kHole, "ice", kSpendGem, 500, {}},
    {"ball_planet", kBall, "planet", kReachLevel, 25, {}},
    {"player_pink", kPlayer, "", kSpendGem, 600, {1, 0.45f, 0.7f}},
    {"ball_moon", kBall, "moon", kRewardedVideo, 0, {}},
    {"hole_stars", kHole, "stars", kMultipleVideoWatch, 6, {}},
    {"ball_metal", kBall, "metal", kReachLevel, 30, {}},
    {"player_teal", kPlayer, "", kRewardedVideo, 0, {0.1f, 0.7f, 0.7f}},
    {"ball_checker", kBall, "checker", kSpendGem, 800, {}},
    {"hole_neon", kHole, "neon", kReachLevel, 40, {}},
    {"ball_rainbow", kBall, "rainbow", kMultipleVideoWatch, 10, {}},
    {"player_gold", kPlayer, "", kSpendGem, 1200, {1, 0.8f, 0.2f}},
    {"hole_candy_rim", kHole, "candy_rim", kSpendGem, 1000, {}},
    {"ball_galaxy", kBall, "galaxy", kReachLevel, 50, {}},
    {"player_shadow", kPlayer, "", kReachLevel, 60, {0.15f, 0.15f, 0.2f}},
    {"hole_toxic", kHole, "toxic", kRewardedVideo, 0, {}},
    {"player_cap", kPlayer, "Cap", kSpendGem, 350, {0.95f, 0.3f, 0.2f}},
    {"player_robot", kPlayer, "Robot", kSpendGem, 900, {0.3f, 0.85f, 1}},
};

std::string Png(const skins::Image& img) {
  std::string out;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size);
      },
      &out, img.width, img.height, 3, img.rgb.data(), img.width * 3);
  return out;
}

std::string TexturePath(const Skin& s) {
  return std::string("Skins/") + (s.kind == kBall ? "Ball/" : "Hole/") + s.name;
}

std::string Record(const Skin& s, int order) {
  nlohmann::ordered_json j;
  j["skinName"] = s.name;
  j["Type"] = static_cast<int>(s.kind);
  j["order"] = order;
  // Drawn by skin_pictures from the finished skin, so it is named here and made there.
  j["SkinPanelImage"] = std::string("Skins/Panels/") + s.name;
  if (s.kind == kPlayer) {
    j["characterTemplate"] = std::string("ProtectBall/CocukAdam") + s.look;
    j["color"] = {s.rgb[0], s.rgb[1], s.rgb[2], 1};
  } else {
    // The default hole is the plain pit the hole's material is authored with.
    const char* none = s.kind == kHole ? "Textures/HolePit" : nullptr;
    j["texture"] = *s.look ? nlohmann::ordered_json(TexturePath(s))
                   : none  ? nlohmann::ordered_json(none)
                           : nlohmann::ordered_json(nullptr);
    if (s.kind == kHole) j["speedMultiplier"] = 0.5;
  }
  if (s.quest != kFree)
    j["questData"] = {{"type", static_cast<int>(s.quest)}, {"questName", s.name}, {"value", s.value}};
  return j.dump() + "\n";
}

struct Output {
  std::vector<std::pair<fs::path, std::string>> files;  // relative to the resources folder
  std::set<fs::path> owned = {"Skins/Ball", "Skins/Hole", "SkinData"};
};

Output Make() {
  Output out;
  std::set<std::string> names;
  int order = 0;
  for (const Skin& s : kSkins) {
    if (!names.insert(s.name).second) throw std::runtime_error(std::string("two skins named ") + s.name);
    out.files.emplace_back(fs::path("SkinData") / (std::string(s.name) + ".json"), Record(s, order++));
    if (s.kind == kBall && *s.look)
      out.files.emplace_back(TexturePath(s) + ".png", Png(skins::DrawBall(s.look, 256, 128)));
    if (s.kind == kHole && *s.look)
      out.files.emplace_back(TexturePath(s) + ".png", Png(skins::DrawHole(s.look, 128)));
  }
  return out;
}

std::optional<std::string> Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc == 3 && std::string(argv[1]) == "--check";
  if (argc != (check ? 3 : 2)) {
    std::cerr << "usage: skin_maker [--check] RESOURCES_DIR\n";
    return 2;
  }
  const fs::path root = argv[check ? 2 : 1];
  try {
    const Output out = Make();
    std::set<fs::path> made;
    int differences = 0;
    for (const auto& [rel, bytes] : out.files) {
      made.insert(root / rel);
      if (Read(root / rel) == bytes) continue;
      ++differences;
      if (check) {
        std::cerr << "skin_maker: " << rel.string() << " is not what the maker draws\n";
      } else {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel, std::ios::binary) << bytes;
      }
    }
    for (const fs::path& folder : out.owned) {
      if (!fs::is_directory(root / folder)) continue;
      for (const auto& entry : fs::directory_iterator(root / folder)) {
        if (!entry.is_regular_file() || made.count(entry.path())) continue;
        ++differences;
        if (check) {
          std::cerr << "skin_maker: " << fs::relative(entry.path(), root).string() << " is made by no skin\n";
        } else {
          fs::remove(entry.path());
        }
      }
    }
    if (check && differences) return 1;
    std::cout << "skin_maker: " << out.files.size() << " files" << (check ? " match\n" : " written\n");
  } catch (const std::exception& e) {
    std::cerr << "skin_maker: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
