// Level descriptions: what a level is made of, as the catalogue and the generator hand it to the level
// runtime. Plain records; DiffIndex is the piece folder's index (0 Easy, 1 Medium, 2 Hard, 3 Extra,
// 4 Bonus).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/core/field_visitor.h"

namespace zarn {

struct LevelPieceMeta {
  std::string Name;
  int DiffIndex = 0;

  LevelPieceMeta() = default;
  LevelPieceMeta(std::string name, int diffIndex) : Name(std::move(name)), DiffIndex(diffIndex) {}
  bool operator==(const LevelPieceMeta&) const = default;
  void VisitFields(FieldVisitor& v) {
    Visit(v, "Name", Name);
    Visit(v, "DiffIndex", DiffIndex);
  }
};

struct LevelMeta {
  int Level = 0;                       // negative: bonus level
  std::vector<LevelPieceMeta> Pieces;  // track order

  bool operator==(const LevelMeta&) const = default;
  void VisitFields(FieldVisitor& v) {
    Visit(v, "Level", Level);
    Visit(v, "Pieces", Pieces);
  }
};

/// One catalogue entry: piece names only, their folders are looked up when the catalogue is read.
struct LevelMetaFile {
  int Level = 0;
  std::vector<std::string> Pieces;

  bool operator==(const LevelMetaFile&) const = default;
  void VisitFields(FieldVisitor& v) {
    Visit(v, "Level", Level);
    Visit(v, "Pieces", Pieces);
  }
};

/// The whole catalogue resource.
struct GameLevelMeta {
  std::vector<LevelMetaFile> Levels;

  bool operator==(const GameLevelMeta&) const = default;
  void VisitFields(FieldVisitor& v) { Visit(v, "Levels", Levels); }
};

}  // namespace zarn
