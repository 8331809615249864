/*
 * Pins down the order and edge cases of the container, colour and node-tree helpers. The random
 * tests seed the shared generator first, so that draws can be counted or replayed. The tree tests
 * each get a freshly built hierarchy with a repeated name and only some nodes tagged, so the order
 * of a walk shows in its result.
 */
#include "util/collections.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/core/engine.h"
#include "util/scene_object_extensions.h"

namespace zarn {
namespace {

TEST(CollectionExtensions, PickRandomOfEmptyGivesNullWithoutDrawing) {
  Random::InitState(7);
  std::vector<Node*> none;
  EXPECT_EQ(CollectionExtensions::PickRandom(none), nullptr);
  EXPECT_EQ(CollectionExtensions::PickRandom(std::array<int*, 0>{}), nullptr);
  EXPECT_EQ(Random::DrawCount(), 0u);
}

TEST(CollectionExtensions, PickRandomReachesEveryElementAndRepeatsForASeed) {
  std::vector<int> items = {10, 20, 30, 40};
  auto draw = [&](uint32_t seed) {
    Random::InitState(seed);
    std::vector<int> out;
    for (int i = 0; i < 200; ++i) out.push_back(CollectionExtensions::PickRandom(items));
    return out;
  };
  std::vector<int> a = draw(42);
  // With a fair pick, the chance that 200 draws miss a given one of the four items is 0.75^200,
  // about 1e-25.
  EXPECT_EQ(std::set<int>(a.begin(), a.end()).size(), 4u);
  EXPECT_EQ(a, draw(42));
  EXPECT_NE(a, draw(43));
}

TEST(CollectionExtensions, IntColorReadsRedFromTheHighestByte) {
  struct Case {
    uint32_t packed;
    Color32 expected;
  };
  // 2236962 is 0x00222222: the top byte gives red 0 and the other three give 34 each. 0xFF000080
  // has 255 in red and 0x80, or 128, in alpha.
  for (Case c : {Case{2236962u, {0, 34, 34, 34}}, Case{0xFF000080u, {255, 0, 0, 128}},
                 Case{0x00000000u, {0, 0, 0, 0}}, Case{0xFFFFFFFFu, {255, 255, 255, 255}}}) {
    EXPECT_EQ(CollectionExtensions::IntColor(c.packed), c.expected) << std::hex << c.packed;
  }
}

struct HierarchyTest : ::testing::Test {
  // Must stay the first member: the nodes below are created through it, and members are
  // initialised in declaration order.
  Engine engine;
  // root(tagged) -> a(tagged) -> a1(tagged), a2 ; b -> target ; target(tagged, shallow duplicate name)
  Node* root = engine.CreateNode("root");
  Node* a = engine.CreateNode("a", root);
  Node* a1 = engine.CreateNode("a1", a);
  Node* deep = engine.CreateNode("target", a1);
  Node* b = engine.CreateNode("b", root);
  Node* shallow = engine.CreateNode("target", b);
  void SetUp() override {
    for (Node* n : {root, a, a1, shallow}) n->SetTag("ZarnObject");
  }
};

TEST_F(HierarchyTest, FindRecursiveIsBreadthFirstFromRootItself) {
  EXPECT_EQ(SceneObjectExtensions::FindRecursive(root, "root"), root);
  // A depth-first walk would meet the "target" under a1 first, three levels down; the one under b
  // is only two levels down.
  EXPECT_EQ(SceneObjectExtensions::FindRecursive(root, "target"), shallow);
  EXPECT_EQ(SceneObjectExtensions::FindRecursive(root, "Target"), nullptr);
}

TEST_F(HierarchyTest, FindObjectsWithTagIsDepthFirstAndExcludesRoot) {
  EXPECT_EQ(SceneObjectExtensions::FindObjectsWithTag(root, "ZarnObject"),
            (std::vector<Node*>{a, a1, shallow}));
}

TEST_F(HierarchyTest, GetAllChildrenDirectOrFlattened) {
  EXPECT_EQ(SceneObjectExtensions::GetAllChildren(root), (std::vector<Node*>{a, b}));
  EXPECT_EQ(SceneObjectExtensions::GetAllChildren(root, true), (std::vector<Node*>{a, a1, deep, b, shallow}));
}

TEST_F(HierarchyTest, DestroyAllChildrenLeavesNoneOnceCarriedOut) {
  Ref<Node> deepRef(deep);
  SceneObjectExtensions::DestroyAllChildren(root, true);
  EXPECT_EQ(root->ChildCount(), 2u);  // deferred to the end of the frame
  engine.Tick(0.01);
  EXPECT_EQ(root->ChildCount(), 0u);
  EXPECT_FALSE(deepRef);
}

TEST_F(HierarchyTest, ForEachChildrenTakesTheCountOnce) {
  std::vector<std::string> seen;
  // Each visit adds a child, so a loop that read the count again on every pass would never end.
  MiscExtensions::ForEachChildren(root, [&](Node* child) {
    seen.push_back(child->Name());
    engine.CreateNode("added", root);  // not visited
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace zarn
