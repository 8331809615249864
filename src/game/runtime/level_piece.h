// LevelPiece: one section of track, authored as a template. It carries one blueprint per loose bit
// and spawns those bits from the object pool when the level runtime asks, placing, scaling and
// colouring each one; it fires the piece's animations when the ball comes near and hands its bits
// back to the pool when the level is torn down.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace zarn {

class Material;

struct LevelPieceBlueprint {
  std::string Kind;
  Vec3 Pos;
  Quat Rot;
  Vec3 Scale = Vec3::One();
  std::string ParentName;
  std::string MatName;
  void VisitFields(FieldVisitor& v);
};

/// Material by name; ordered by insertion so "the first name" is the runtime's first entry.
using PieceColorMap = std::vector<std::pair<std::string, std::shared_ptr<Material>>>;

class LevelPiece : public Component {
  ZARN_COMPONENT(LevelPiece)
 public:
  static constexpr const char* AssetPath = "LevelBits/";
  static constexpr int DefaultObjectLayer = 9;

  float Length = 1;
  bool IsTrigger = false;
  float TriggerDistance = 0;
  int GemCount = 0;
  std::vector<LevelPieceBlueprint> Blueprints;

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;

  void SetMaterials(const PieceColorMap* colors) { _pieceColors = colors; }
  void Generate(bool usePool);
  void CheckForTrigger(float currentBallZ);
  static void TriggerAnimations(Node* root);
  static void CheckForRootAnimationScript(Node* root);
  /// Returns every swallowable object under the piece, at any depth, to the pool.
  void Destroy();
  void DestroyMarketing();

 private:
  Node* _t = nullptr;  // raw: its own node, which owns this component
  const PieceColorMap* _pieceColors = nullptr;
};

class MarketingLevels : public Component {
  ZARN_COMPONENT(MarketingLevels)
 public:
  std::vector<Ref<LevelPiece>> Pieces;
  float LengthOffset = 0;
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace zarn
