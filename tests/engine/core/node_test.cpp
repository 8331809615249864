/*
 * Exercises the node tree: world poses derived from local ones, reparenting, lookup by name,
 * component search and destruction. Each test builds a small tree in an engine of its own, so
 * nothing carries over between tests. Poses are compared per axis with a tolerance, since
 * rotations go through floating point. Destroy only marks a node and the next Tick frees it, which
 * is when refs to it and its components turn empty.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "support/recorder.h"

namespace zarn {
namespace {

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Node, WorldPoseComposesParentTranslationRotationAndScale) {
  Engine engine;
  Node* parent = engine.CreateNode("parent");
  parent->SetLocalPosition({1, 2, 3});
  parent->SetLocalRotation(Quat::Euler({0, 90, 0}));
  parent->SetLocalScale({2, 2, 2});
  Node* child = engine.CreateNode("child", parent);
  child->SetLocalPosition({0, 0, 1});

  // +Z turned 90 degrees about Y points to +X; scale 2 doubles the offset.
  ExpectNear(child->Position(), {3, 2, 3});
  ExpectNear(child->InverseTransformPoint(child->Position()), {0, 0, 0});
  ExpectNear(child->Forward(), {1, 0, 0});

  // Setting a world position must solve for the local one: (5,5,5) less the parent's (1,2,3) is
  // (4,3,2), halved to (2,1.5,1), and turned back 90 degrees gives local (-1,1.5,2).
  child->SetPosition({5, 5, 5});
  ExpectNear(child->Position(), {5, 5, 5});
  ExpectNear(parent->TransformPoint(child->LocalPosition()), {5, 5, 5});
}

TEST(Node, SetParentKeepsWorldPoseOrLocalPose) {
  Engine engine;
  Node* a = engine.CreateNode("a");
  a->SetLocalPosition({10, 0, 0});
  a->SetLocalRotation(Quat::Euler({0, 0, 45}));
  Node* keepWorld = engine.CreateNode("w");
  keepWorld->SetLocalPosition({1, 1, 1});
  Node* keepLocal = engine.CreateNode("l");
  keepLocal->SetLocalPosition({1, 1, 1});

  keepWorld->SetParent(a, true);
  keepLocal->SetParent(a, false);

  ExpectNear(keepWorld->Position(), {1, 1, 1});
  ExpectNear(keepLocal->LocalPosition(), {1, 1, 1});
  // The unchanged local offset (1,1,1) is now turned 45 degrees and moved 10 along X, which puts
  // the node about 9 units from where it was.
  EXPECT_GT(Distance(keepLocal->Position(), {1, 1, 1}), 1.0f);
  ExpectNear(keepWorld->Rotation() * Vec3{1, 0, 0}, {1, 0, 0});
}

TEST(Node, MovingAnAncestorBumpsTheVersionOfEveryDescendant) {
  Engine engine;
  Node* root = engine.CreateNode("root");
  Node* mid = engine.CreateNode("mid", root);
  Node* leaf = engine.CreateNode("leaf", mid);
  uint32_t before = leaf->TransformVersion();
  root->SetLocalPosition({1, 0, 0});
  root->SetLocalPosition({2, 0, 0});  // mid and leaf are still dirty here
  // Both moves must count, though no pose is read in between. Stopping at nodes already marked
  // dirty would give only one bump.
  EXPECT_GE(leaf->TransformVersion(), before + 2);
  ExpectNear(leaf->Position(), {2, 0, 0});
}

TEST(Node, FindBySiblingsAndPath) {
  Engine engine;
  Node* root = engine.CreateNode("root");
  Node* a = engine.CreateNode("a", root);
  Node* b = engine.CreateNode("b", root);
  Node* c = engine.CreateNode("c", b);
  EXPECT_EQ(root->Find("b/c"), c);
  // A name without a slash matches direct children only, and c is a grandchild.
  EXPECT_EQ(root->Find("c"), nullptr);
  EXPECT_EQ(engine.ActiveScene()->Find("root/a"), a);

  // The order becomes b, a, so a moves to index 1; SetAsLastSibling then brings back a, b.
  b->SetSiblingIndex(0);
  EXPECT_EQ(root->Child(0), b);
  EXPECT_EQ(a->SiblingIndex(), 1);
  b->SetAsLastSibling();
  EXPECT_EQ(root->Child(1), b);
}

TEST(Node, ReparentingUnderOwnDescendantIsRefused) {
  Engine engine;
  LogCapture log;
  Node* root = engine.CreateNode("root");
  Node* child = engine.CreateNode("child", root);
  // Accepting this would make a cycle with root as its own ancestor, so the call logs a message
  // and leaves root without a parent.
  root->SetParent(child);
  EXPECT_EQ(root->Parent(), nullptr);
  EXPECT_TRUE(log.Contains("own descendant"));
}

TEST(Node, DestructionIsDeferredToTheEndOfTheFrameAndEmptiesRefs) {
  Engine engine;
  Node* node = engine.CreateNode("doomed");
  Node* child = engine.CreateNode("child", node);
  auto* inert = child->AddComponent<test::Inert>();
  Ref<Node> nodeRef(node);
  Ref<test::Inert> compRef(inert);

  engine.Destroy(node);
  EXPECT_TRUE(nodeRef);  // still there for the rest of the frame
  EXPECT_TRUE(node->IsDestroyed());
  engine.Tick(0.01);
  EXPECT_FALSE(nodeRef);
  EXPECT_FALSE(compRef);
  EXPECT_EQ(engine.ActiveScene()->RootCount(), 0u);

  // A new object reusing the slot must not revive old refs.
  Node* fresh = engine.CreateNode("fresh");
  EXPECT_FALSE(nodeRef);
  EXPECT_EQ(Ref<Node>(fresh).Get(), fresh);
}

TEST(Node, ComponentsFoundByTypeOnNodeChildrenAndScene) {
  Engine engine;
  Node* root = engine.CreateNode("root");
  Node* child = engine.CreateNode("child", root);
  Node* hidden = engine.CreateNode("hidden", root);
  hidden->SetActive(false);
  auto* inChild = child->AddComponent<test::Inert>();
  auto* inHidden = hidden->AddComponent<test::Host>();

  EXPECT_EQ(root->GetComponent<test::Inert>(), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<test::Inert>(), inChild);
  // The hidden node is inactive, so the search skips it unless passed true.
  EXPECT_EQ(root->GetComponentInChildren<test::Host>(), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<test::Host>(true), inHidden);
  // The upward search starts at the node itself, not at its parent.
  EXPECT_EQ(child->GetComponentInParent<test::Inert>(), inChild);
  EXPECT_EQ(engine.FindObjectOfType<test::Inert>(), inChild);
  EXPECT_EQ(engine.FindObjectsOfType<test::Host>(true).size(), 1u);
}

}  // namespace
}  // namespace zarn
