// The level content made by tools/pieces, read back through the engine's loader: every template
// loads without an error, and the bits and pieces hold what the level runtime and the hole rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/assets/paths.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "game/runtime/level_piece.h"
#include "game/wallet/player_manager.h"
#include "util/scene_object_extensions.h"

namespace zarn {
namespace {

// A bit stands in the ball's way when its centre lies closer to x = 0 than this radius plus the
// bit's own half width.
constexpr float kBallRadius = 0.06f;
// Compared with a bit's inner edge, so a bit may overhang the side but may not lie wholly beyond
// it: with a reach of 0.05 its centre may sit as far out as 0.52.
constexpr float kTrackHalfWidth = 0.47f;

// What the checks need to know of one bit kind. The size comes from the collider, not the mesh,
// and callers multiply it by the blueprint's scale where they need the size as laid.
struct BitInfo {
  Vec3 half;  // half extents at scale 1
  bool gem = false;
};

class PieceContent : public ::testing::Test {
 protected:
  // The assets root and the resource cache are static and outlive a test, so both are set here and
  // put back in TearDown. Clearing the cache makes the templates load from this root instead of
  // coming from an earlier one.
  void SetUp() override {
    Paths::SetAssetsRoot(ZARN_PROJECT_ASSETS);
    Resources::ClearCache();
  }
  void TearDown() override {
    Resources::ClearCache();
    Paths::SetAssetsRoot("");
  }

  /// Every template of `folder`, each checked to load cleanly.
  std::vector<std::shared_ptr<Template>> LoadFolder(const std::string& folder) {
    auto all = Resources::LoadAll<Template>(folder);
    for (const auto& t : all) {
      // The streamed text is evaluated only when the expectation fails, so front() is never called
      // on an empty error list.
      EXPECT_TRUE(t->Errors().empty()) << folder << "/" << t->Name() << ": " << t->Errors().front();
    }
    return all;
  }

  // Returns null after recording a failure, so callers assert on the result before using it.
  // EXPECT is used because GoogleTest's fatal ASSERT macros work only in functions returning void.
  LevelPiece* Piece(const Template& t) {
    Node* n = Instantiate(t);
    LevelPiece* p = n ? n->GetComponent<LevelPiece>() : nullptr;
    EXPECT_TRUE(p) << t.Name() << " has no LevelPiece";
    return p;
  }

  // Measures a kind once by instantiating its template, then answers from the map. The returned
  // pointer stays valid while further kinds are added, because std::map does not move its
  // elements. A kind without a template gives null and is not remembered.
  const BitInfo* Bit(const std::string& kind) {
    if (auto it = _bits.find(kind); it != _bits.end()) return &it->second;
    auto t = Resources::Load<Template>(std::string(LevelPiece::AssetPath) + kind);
    if (!t) return nullptr;
    Node* n = Instantiate(*t);
    BitInfo info;
    if (auto* box = n->GetComponent<BoxCollider>()) info.half = box->Size() * 0.5f;
    // A sphere reaches equally far on each axis, so its radius fills all three half extents. If a
    // bit had both colliders, the sphere's size would win.
    if (auto* sphere = n->GetComponent<SphereCollider>()) info.half = Vec3::One() * sphere->Radius();
    info.gem = n->GetComponent<GemBit>() != nullptr;
    return &_bits.emplace(kind, info).first->second;
  }

  Engine _engine;
  std::map<std::string, BitInfo> _bits;
};

TEST_F(PieceContent, BitTemplatesAreSwallowablePhysicsBits) {
  auto bits = LoadFolder("LevelBits");
  ASSERT_GE(bits.size(), 5u);
  int gems = 0;
  for (const auto& t : bits) {
    SCOPED_TRACE(t->Name());
    Node* n = Instantiate(*t);
    EXPECT_EQ(n->Tag(), "ZarnObject");
    EXPECT_EQ(n->Layer(), LevelPiece::DefaultObjectLayer);
    EXPECT_EQ(n->LocalScale(), Vec3::One()) << "bits are sized by their mesh and collider, not their root";
    auto* renderer = n->GetComponent<MeshRenderer>();
    ASSERT_TRUE(renderer) << "the piece recolours bits through their mesh renderer";
    EXPECT_TRUE(renderer->GetMesh());
    EXPECT_TRUE(renderer->GetSharedMaterial());
    auto* body = n->GetComponent<Rigidbody>();
    ASSERT_TRUE(body);
    EXPECT_FALSE(body->IsKinematic());
    EXPECT_GT(body->Mass(), 0.01f);
    EXPECT_LE(body->Mass(), 0.2f);
    auto* collider = n->GetComponent<Collider>();
    ASSERT_TRUE(collider);
    EXPECT_FALSE(collider->IsTrigger());
    // Collider and mesh agree on the bit's size, so what is seen is what the hole and ball touch.
    Vec3 meshHalf = renderer->GetMesh()->BoundsExtents();
    const BitInfo* info = Bit(t->Name());
    ASSERT_TRUE(info);
    // The half extents are doubled to a full side: 0.03, 0.05 and 0.02 give 0.1, which lies within
    // the two limits below. For a sphere this is the diameter.
    float longest = std::max({info->half.x, info->half.y, info->half.z}) * 2;
    EXPECT_GE(longest, 0.025f);
    EXPECT_LE(longest, 0.125f);  // the largest objects still fit the hole's opening (0.24) twice over
    EXPECT_NEAR(meshHalf.y, info->half.y, 0.002f);
    if (auto* gem = n->GetComponent<GemBit>()) {
      ++gems;
      EXPECT_EQ(gem->Value, 1);
    }
  }
  EXPECT_EQ(gems, 1) << "one gem kind";
}

struct FolderCase {
  const char* folder;
  size_t minimum;
  bool needsBallLine;  // something must stand in the ball's way
};

TEST_F(PieceContent, LevelPiecesArePlayable) {
  // The first three rows must stay in the order Easy, Medium, Hard: the density comparison at the
  // end reads their means by index.
  const FolderCase cases[] = {{"LevelPieces/Easy", 8, true},
                              {"LevelPieces/Medium", 8, true},
                              {"LevelPieces/Hard", 8, true},
                              {"LevelPieces/Extra", 3, true},
                              {"LevelPieces/Bonus", 6, false}};
  std::vector<double> meanBits;
  for (const FolderCase& c : cases) {
    auto pieces = LoadFolder(c.folder);
    EXPECT_GE(pieces.size(), c.minimum) << c.folder;
    size_t total = 0;
    for (const auto& t : pieces) {
      SCOPED_TRACE(std::string(c.folder) + "/" + t->Name());
      LevelPiece* p = Piece(*t);
      ASSERT_TRUE(p);
      EXPECT_GE(p->Length, 1.5f);
      EXPECT_LE(p->Length, 4.0f);
      ASSERT_FALSE(p->Blueprints.empty());
      total += p->Blueprints.size();
      int gems = 0, onLine = 0;
      float lowest = 1;
      // Each blueprint is copied, because the position of a grouped bit is shifted below and the
      // piece's own data must stay as loaded.
      for (LevelPieceBlueprint bp : p->Blueprints) {
        if (!bp.ParentName.empty()) {  // a bit of an animated group: its place on the piece
          Node* parent = SceneObjectExtensions::FindRecursive(&p->GetNode(), bp.ParentName);
          ASSERT_TRUE(parent) << "no group " << bp.ParentName;
          // A grouped bit's position is relative to its group, so the group's offset is added
          // before any bounds check: a bit at x 0.1 in a group at x 0.2 is checked at 0.3.
          bp.Pos += parent->LocalPosition();
        }
        const BitInfo* bit = Bit(bp.Kind);
        ASSERT_TRUE(bit) << "no bit template for " << bp.Kind;
        Vec3 half{bit->half.x * bp.Scale.x, bit->half.y * bp.Scale.y, bit->half.z * bp.Scale.z};
        // The longer horizontal half side times the square root of two bounds the corner distance
        // at any angle. Halves of 0.04 and 0.02 give about 0.057, a little more than the true
        // corner at 0.045, so the estimate errs on the wide side.
        float reach = std::max(half.x, half.z) * std::sqrt(2.0f);  // any turn about Y
        EXPECT_LE(std::fabs(bp.Pos.x) - reach, kTrackHalfWidth) << bp.Kind << " off the track";
        // Positions are measured from the middle of the piece: a length of 3 allows z from -1.5 to
        // 1.5, plus the bit's own reach.
        EXPECT_LE(std::fabs(bp.Pos.z) - reach, p->Length / 2) << bp.Kind << " outside the piece";
        EXPECT_GE(bp.Pos.y - half.y, -1e-3f) << bp.Kind << " sunk into the ground";
        lowest = std::min(lowest, bp.Pos.y - half.y);
        // With a half width of 0.04 a bit counts as on the line while its centre is less than 0.10
        // from the middle.
        if (std::fabs(bp.Pos.x) < kBallRadius + half.x) ++onLine;
        if (bit->gem) {
          ++gems;
          // An empty MatName would give the gem the level's piece colour.
          EXPECT_FALSE(bp.MatName.empty() || bp.MatName.starts_with("PieceColor"))
              << "a gem must keep its own material";
        }
      }
      // Bits may be stacked, so only the lowest one has to touch y = 0. Together with the check on
      // each bit, this rules out both a sunken and a floating piece.
      EXPECT_NEAR(lowest, 0, 1e-3f) << "the piece stands on the ground";
      // The piece stores its gem count beside the blueprints, so the two can drift apart when one
      // is edited without the other.
      EXPECT_EQ(p->GemCount, gems);
      if (c.needsBallLine) {
        EXPECT_GT(onLine, 0) << "nothing in the ball's way";
      }
    }
    // An empty folder has already failed the minimum above, but the test runs on, so its mean is
    // set to 0 rather than divided by zero.
    meanBits.push_back(pieces.empty() ? 0 : double(total) / pieces.size());
  }
  EXPECT_LT(meanBits[0], meanBits[1]) << "Medium pieces are denser than Easy ones";
  EXPECT_LT(meanBits[1], meanBits[2]) << "Hard pieces are denser than Medium ones";
}

TEST_F(PieceContent, DigitPiecesDrawTenDistinctDigitsThatFitTheirSlot) {
  auto digits = LoadFolder("LevelNoPieces");
  ASSERT_EQ(digits.size(), 10u);
  std::vector<std::vector<std::pair<int, int>>> layouts;
  for (const auto& t : digits) {
    SCOPED_TRACE(t->Name());
    // A name that does not begin with a number makes std::stoi throw, which GoogleTest reports as
    // a failure of this test.
    int value = std::stoi(t->Name());
    EXPECT_GE(value, 0);
    EXPECT_LE(value, 9);
    LevelPiece* p = Piece(*t);
    ASSERT_TRUE(p);
    ASSERT_FALSE(p->Blueprints.empty());
    std::vector<std::pair<int, int>> cells;
    for (const LevelPieceBlueprint& bp : p->Blueprints) {
      const BitInfo* bit = Bit(bp.Kind);
      ASSERT_TRUE(bit);
      EXPECT_TRUE(bp.ParentName.empty()) << "the runtime parents digit bits itself";
      // Digits sit 0.13 apart: a glyph wider than that would run into its neighbour.
      EXPECT_LE(std::fabs(bp.Pos.x) + bit->half.x, 0.065f);
      EXPECT_LE(std::fabs(bp.Pos.z) + bit->half.z, 0.125f);
      EXPECT_NEAR(bp.Pos.y, bit->half.y, 1e-3f) << "flat on the ground";
      // Positions become whole thousandths, so float noise cannot make two equal layouts look
      // different: 0.0329 and 0.0331 both become 33.
      cells.emplace_back(std::lround(bp.Pos.x * 1000), std::lround(bp.Pos.z * 1000));
    }
    // Sorting removes the blueprint order from the comparison; two digits drawn with the same
    // cells in another order would still count as equal.
    std::sort(cells.begin(), cells.end());
    layouts.push_back(cells);
  }
  for (size_t i = 0; i < layouts.size(); ++i)
    for (size_t j = i + 1; j < layouts.size(); ++j)
      EXPECT_NE(layouts[i], layouts[j]) << digits[i]->Name() << " and " << digits[j]->Name();
}

// Laid out by the piece itself on a ground slab and woken, no bit may push another out of place.
TEST_F(PieceContent, BitsOfEveryPieceStayWhereTheyAreLaid) {
  Node* ground = _engine.CreateNode("ground");
  // The slab is 0.2 high and centred at -0.1, which puts its top at y = 0, the height the pieces
  // stand on.
  ground->SetPosition({0, -0.1f, 0});
  ground->AddComponent<BoxCollider>()->SetSize({4, 0.2f, 8});
  for (const char* folder : {"LevelPieces/Easy", "LevelPieces/Medium", "LevelPieces/Hard",
                             "LevelPieces/Extra", "LevelPieces/Bonus", "LevelNoPieces"}) {
    for (const auto& t : LoadFolder(folder)) {
      SCOPED_TRACE(std::string(folder) + "/" + t->Name());
      Node* root = Instantiate(*t);
      LevelPiece* p = root->GetComponent<LevelPiece>();
      ASSERT_TRUE(p);
      p->Generate(false);
      std::vector<Rigidbody*> bodies;
      for (Rigidbody* b : root->GetComponentsInChildren<Rigidbody>())
        if (b->GetNode().CompareTag("ZarnObject")) bodies.push_back(b);
      // The tag filter leaves other bodies out, so the count shows whether each blueprint produced
      // exactly one bit.
      ASSERT_EQ(bodies.size(), p->Blueprints.size());
      // A bit riding an animated part is measured where it sits on that part.
      auto place = [](Rigidbody* b) {
        return b->GetNode().Parent()->InverseTransformPoint(b->GetNode().Position());
      };
      std::vector<Vec3> laid;
      for (Rigidbody* b : bodies) {
        // A sleeping body does not react to an overlap, so without waking them a badly spaced
        // layout could pass unnoticed.
        b->WakeUp();
        laid.push_back(place(b));
      }
      // Half a second of simulation, 25 steps of 0.02, gives overlapping bits time to push each
      // other apart.
      for (int i = 0; i < 25; ++i) _engine.Tick(0.02);
      float worst = 0;
      for (size_t i = 0; i < bodies.size(); ++i) worst = std::max(worst, Distance(place(bodies[i]), laid[i]));
      EXPECT_LT(worst, 0.005f) << "a bit moved " << worst;
      // The next piece is laid on the same slab, so this one must be gone at once or its bits
      // would collide with the new ones.
      _engine.DestroyImmediate(root);
    }
  }
}

TEST_F(PieceContent, BonusIntroPieceIsAShortRowOfGems) {
  auto t = Resources::Load<Template>("BonusIntroPiece");
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->Errors().empty());
  LevelPiece* p = Piece(*t);
  ASSERT_TRUE(p);
  EXPECT_FLOAT_EQ(p->Length, 1.5f);
  EXPECT_GT(p->GemCount, 0);
  // Half of the 1.5 length checked above; here the bit's centre itself has to lie within the
  // piece.
  for (const LevelPieceBlueprint& bp : p->Blueprints) EXPECT_LE(std::fabs(bp.Pos.z), 0.75f) << bp.Kind;
}

}  // namespace
}  // namespace zarn
