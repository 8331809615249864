/*
 * Covers templates, which are node trees described in JSON, from parsing to live nodes. Parsing
 * gives null when the text is not one node object; otherwise it keeps what it could read and lists
 * the rest in Errors(). Instantiate then makes the whole tree, resolves the path references inside
 * that instance, and only afterwards wakes the components. Live trees can be cloned the same way
 * or recorded back into a template, and saved documents are compared to show that nothing was
 * lost. Nodes need a living Engine, and tests that name asset files also hold an AssetRootGuard.
 */
#include "engine/assets/template.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "support/asset_test_components.h"

namespace zarn::assets_test {
namespace {

// Derives both labels from one name: "Bad" gives the source "Pieces/Bad.json", which prefixes the
// errors, and the root name "Bad". The text comes from the argument, so no such file is needed.
std::shared_ptr<Template> Make(const std::string& text, std::string name = "Piece") {
  return Template::Parse(text, "Pieces/" + name + ".json", name);
}

// Composed rotations and scales carry rounding errors, so each axis is compared within 1e-4.
void ExpectNear(Vec3 a, Vec3 b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-4) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4) << what;
}

TEST(AssetsTemplate, LoadErrorsNameTheFileAndTheJsonPointer) {
  AssetRootGuard root;
  struct Case {
    const char* json;
    const char* error;
  };
  // The rows go from a node's own fields to component fields and then to references. A vector is
  // reported as a whole field, while list elements get their own index in the pointer. The Peer
  // rows separate three failures: a bare path to a node without a fitting component, a named
  // component of the wrong type, and a named component that is not on the node.
  const Case cases[] = {
      {R"({"nme": "x"})", "Pieces/Bad.json: /nme: unknown field"},
      {R"({"layer": 40})", "Pieces/Bad.json: /layer: layer must be 0 to 31"},
      {R"({"position": [1, 2]})", "Pieces/Bad.json: /position: expected an array of 3 numbers"},
      {R"({"rotation": "up"})", "Pieces/Bad.json: /rotation: expected a quaternion"},
      {R"({"name": "Other"})",
       "Pieces/Bad.json: /name: the root is named after its file ('Bad'), not 'Other'"},
      {R"({"children": {}})", "Pieces/Bad.json: /children: expected an array"},
      {R"({"children": [{}, 3]})", "Pieces/Bad.json: /children/1: expected a node object"},
      {R"({"components": [{"type": "NoSuchThing"}]})",
       "Pieces/Bad.json: /components/0/type: unknown component 'NoSuchThing'"},
      {R"({"components": [{"Speed": 1}]})", "Pieces/Bad.json: /components/0: a component needs \"type\""},
      {R"({"components": [{"type": "AssetProbe", "Sped": 1}]})",
       "Pieces/Bad.json: /components/0/Sped: unknown field"},
      {R"({"components": [{"type": "AssetProbe", "enabled": "no"}]})",
       "Pieces/Bad.json: /components/0/enabled: expected true or false"},
      {R"({"children": [{}, {"components": [{"type": "AssetProbe", "Speed": "fast"}]}]})",
       "Pieces/Bad.json: /children/1/components/0/Speed: expected a number"},
      {R"({"components": [{"type": "AssetProbe", "Records": [{}, {"Count": "x"}]}]})",
       "Pieces/Bad.json: /components/0/Records/1/Count: expected an integer"},
      {R"({"components": [{"type": "AssetProbe", "Record": {"Offset": [0, "a", 0]}}]})",
       "Pieces/Bad.json: /components/0/Record/Offset: expected an array of 3 numbers"},
      {R"({"components": [{"type": "AssetProbe", "Target": "Missing/Node"}]})",
       "Pieces/Bad.json: /components/0/Target: no node at 'Missing/Node'"},
      {R"({"components": [{"type": "AssetProbe", "Target": 5}]})",
       "Pieces/Bad.json: /components/0/Target: expected a path string or null"},
      {R"({"components": [{"type": "AssetProbe", "Peer": "Child"}], "children": [{"name": "Child"}]})",
       "Pieces/Bad.json: /components/0/Peer: no component of the field's type on 'Child'"},
      {R"({"components": [{"type": "AssetWatcher"}, {"type": "AssetProbe", "Peer": ".:AssetWatcher"}]})",
       "Pieces/Bad.json: /components/1/Peer: component 'AssetWatcher' does not fit the field's type"},
      {R"({"components": [{"type": "AssetProbe", "Peer": "Child:AssetProbe"}], "children": [{"name": "Child"}]})",
       "Pieces/Bad.json: /components/0/Peer: no component 'AssetProbe' on 'Child'"},
      {R"({"components": [{"type": "AssetProbe", "Text": "Texts/Nope"}]})",
       "Pieces/Bad.json: /components/0/Text: cannot load asset 'Texts/Nope'"},
  };
  Engine engine;
  for (const Case& c : cases) {
    LogCapture log;
    // None of these mistakes is fatal: the template exists and carries its errors.
    auto t = Make(c.json, "Bad");
    ASSERT_TRUE(t) << c.json;
    ASSERT_FALSE(t->Errors().empty()) << c.json;
    bool found = false;
    // Any error in the list may match, so a row still passes if its mistake causes further
    // messages.
    for (const std::string& e : t->Errors()) found |= e.find(c.error) != std::string::npos;
    EXPECT_TRUE(found) << c.json << "\n got: " << t->Errors()[0];
    EXPECT_TRUE(log.Contains(c.error)) << "errors are logged too";
    // What could be read is kept and instantiates with defaults.
    Node* n = Instantiate(*t);
    ASSERT_TRUE(n) << c.json;
    EXPECT_EQ(n->Name(), "Bad");
    // Rows without a probe skip this check. No row sets the probe's own Count, only one inside
    // Records, so it must still hold its default of 0.
    if (auto* p = n->GetComponentInChildren<AssetProbe>(true)) {
      EXPECT_EQ(p->Count, 0);
    }
  }
  LogCapture log;
  // Text that does not parse, or whose top value is not an object, gives no template at all, so
  // there is no Errors() to ask and the log carries the reason.
  EXPECT_FALSE(Make("{\"children\": [", "Bad"));
  EXPECT_TRUE(log.Contains("Pieces/Bad.json"));
  EXPECT_FALSE(Make("[1]", "Bad"));
  EXPECT_TRUE(log.Contains("Pieces/Bad.json: /: a template is one node object"));
}

TEST(AssetsTemplate, BadValueKeepsTheDefaultAndTheRestOfTheComponentLoads) {
  Engine engine;
  LogCapture log;
  auto t = Make(R"({"components": [{"type": "AssetProbe", "Speed": "fast", "Count": 4, "Label": "ok"}]})");
  // Exactly one error: the members after the bad Speed are still read and are not reported.
  ASSERT_EQ(t->Errors().size(), 1u);
  auto* p = Instantiate(*t)->GetComponent<AssetProbe>();
  // 1 is the default Speed, left in place because "fast" is not a number.
  EXPECT_FLOAT_EQ(p->Speed, 1);
  EXPECT_EQ(p->Count, 4);
  EXPECT_EQ(p->Label, "ok");
}

// Shared by the three tests below and meant to use many of the accepted forms at once. The scale
// is one number on the root and three on the last child, and rotations are Euler angles.
// References lead down to "Arm/Tip", back to the root with "." and ":AssetProbe", and to one of
// two children with the same name through "Bit[1]". The Text field loads a real asset, so these
// tests need the asset root.
const char* kRich = R"({
  "tag": "ZarnObject", "layer": 9, "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": 0.5,
  "components": [
    {"type": "AssetProbe", "Flag": true, "Count": -3, "Speed": 2.5, "Label": "root", "Size": [1, 2],
     "Axis": [0, 0, 1], "Extra": [1, 2, 3, 4], "Turn": [0, 0, 45], "Tint": "#336699", "Kind": 2,
     "Record": {"Count": 1, "Values": [7, 8]}, "Records": [{"Label": "a"}, {"Label": "b", "Offset": [1, 1, 1]}],
     "Weights": [0.5, 0.25], "Target": "Arm/Tip", "Peer": "Arm:AssetProbe", "Text": "Texts/Hello"},
    {"type": "AssetWatcher", "enabled": false, "Probe": ".", "Sibling": "Bit[1]"}
  ],
  "children": [
    {"name": "Arm", "position": [0, 1, 0], "components": [{"type": "AssetProbe", "Peer": ":AssetProbe", "Target": "."}],
     "children": [{"name": "Tip", "active": false}]},
    {"name": "Bit"}, {"name": "Bit", "scale": [1, 2, 3]}
  ]
})";

TEST(AssetsTemplate, SavedTemplateLoadsAsTheSameTemplate) {
  AssetRootGuard root;
  Engine engine;
  auto t1 = Make(kRich);
  ASSERT_TRUE(t1);
  ASSERT_TRUE(t1->Errors().empty()) << t1->Errors()[0];
  // The comparison below is between two saves and not with kRich itself, so short forms such as a
  // single scale number need not be written back as they were.
  Json j1 = t1->ToJson();
  auto t2 = Template::FromJson(j1, "saved", "Piece");
  ASSERT_TRUE(t2->Errors().empty()) << t2->Errors()[0];
  EXPECT_EQ(t2->ToJson(), j1) << DumpJson(j1, 2);
  // The five nodes are the root, Arm, Tip and the two Bits. The three components are the probe and
  // watcher on the root and the probe on Arm.
  EXPECT_EQ(t2->NodeCount(), 5u);
  EXPECT_EQ(t2->ComponentCount(), 3u);
  // A live instance recorded again is the same document: every value and reference survived.
  Node* live = Instantiate(*t2);
  // For this to match, FromNode has to turn live references back into the same paths.
  EXPECT_EQ(Template::FromNode(*live)->ToJson(), j1) << DumpJson(Template::FromNode(*live)->ToJson(), 2);
}

TEST(AssetsTemplate, InstancesCarryTheTemplateValues) {
  AssetRootGuard root;
  Engine engine;
  auto t = Make(kRich);
  Node* n = Instantiate(*t);
  EXPECT_EQ(n->Name(), "Piece") << "no clone suffix: the pool finds bins by this name";
  EXPECT_EQ(n->Tag(), "ZarnObject");
  EXPECT_EQ(n->Layer(), 9);
  // A single number sets all three axes.
  EXPECT_EQ(n->LocalScale(), (Vec3{0.5f, 0.5f, 0.5f}));
  auto* p = n->GetComponent<AssetProbe>();
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->Flag);
  EXPECT_EQ(p->Count, -3);
  EXPECT_FLOAT_EQ(p->Speed, 2.5f);
  EXPECT_EQ(p->Size, (Vec2{1, 2}));
  EXPECT_EQ(p->Extra, (Vec4{1, 2, 3, 4}));
  // Enum fields are stored as their number, so reordering Mode would change what existing files
  // mean.
  EXPECT_EQ(p->Kind, Mode::Slide);
  EXPECT_EQ(p->Record.Values, (std::vector<int>{7, 8}));
  // The record in kRich gives no Label, so the record's own default stays, even though other
  // members of it were read.
  EXPECT_EQ(p->Record.Label, "none");
  ASSERT_EQ(p->Records.size(), 2u);
  EXPECT_EQ(p->Records[1].Offset, Vec3::One());
  EXPECT_EQ(p->Weights, (std::vector<float>{0.5f, 0.25f}));
  ASSERT_TRUE(p->Text);
  EXPECT_EQ(p->Text->text(), "hello world\n");
  // Find also reaches inactive nodes; Tip is switched off in the document.
  EXPECT_FALSE(n->Find("Arm/Tip")->ActiveSelf());
  auto* w = n->GetComponent<AssetWatcher>();
  EXPECT_FALSE(w->Enabled());
  EXPECT_EQ(n->Find("Arm")->LocalPosition(), (Vec3{0, 1, 0}));
}

TEST(AssetsTemplate, ReferencesByPathResolveInsideEachInstance) {
  AssetRootGuard root;
  Engine engine;
  auto t = Make(kRich);
  Node* a = Instantiate(*t);
  Node* b = Instantiate(*t);
  // Both instances exist before either is checked. A reference stored once in the template, or
  // resolved against the newest tree, would be wrong for at least one of them.
  for (Node* n : {a, b}) {
    auto* p = n->GetComponent<AssetProbe>();
    Node* arm = n->Find("Arm");
    EXPECT_EQ(p->Target.Get(), n->Find("Arm/Tip"));
    EXPECT_EQ(p->Peer.Get(), arm->GetComponent<AssetProbe>());
    auto* armProbe = arm->GetComponent<AssetProbe>();
    EXPECT_EQ(armProbe->Target.Get(), n) << "\".\" is the root";
    EXPECT_EQ(armProbe->Peer.Get(), p) << "\":Type\" is a component of the root";
    auto* w = n->GetComponent<AssetWatcher>();
    EXPECT_EQ(w->Probe.Get(), p) << "a bare path takes the first component of the field's type";
    // The index counts from zero among children of that name only. Child(2) counts all children:
    // Arm, Bit, Bit.
    EXPECT_EQ(w->Sibling.Get(), n->Child(2)) << "Bit[1] is the second child named Bit";
  }
  EXPECT_NE(a->GetComponent<AssetProbe>()->Target.Get(), b->GetComponent<AssetProbe>()->Target.Get());
}

TEST(AssetsTemplate, AwakeRunsAfterTheWholeTreeAndItsFieldsExist) {
  Engine engine;
  auto& journal = AssetWatcher::Journal();
  // The journal is shared by all watchers in the process, so entries from earlier tests have to go
  // first.
  journal.clear();
  // Watcher is the first child but refers to Spinner, the last. If components woke while the tree
  // was being made, its Awake would find neither the probe nor the sibling.
  auto t = Make(R"({"children": [
      {"name": "Watcher", "components": [{"type": "AssetWatcher", "Probe": "Spinner:AssetProbe", "Sibling": "Spinner"}]},
      {"name": "Sleeper", "active": false, "components": [{"type": "AssetWatcher"}]},
      {"name": "Spinner", "components": [{"type": "AssetProbe", "Speed": 9}], "children": [{"name": "Tip"}]}
  ]})");
  ASSERT_TRUE(t->Errors().empty());
  Node* n = Instantiate(*t);
  // Sleeper has a watcher too, but adds no entry because its node is inactive.
  EXPECT_EQ(journal,
            (std::vector<std::string>{"Watcher:Awake probe.Speed=9 sibling=Spinner/1", "Watcher:OnEnable"}));
  journal.clear();
  // The first activation makes up for the skipped calls, Awake before OnEnable.
  n->Find("Sleeper")->SetActive(true);
  EXPECT_EQ(journal, (std::vector<std::string>{"Sleeper:Awake probe=none sibling=none", "Sleeper:OnEnable"}));
  journal.clear();

  // An inactive template root wakes nothing until it is activated.
  auto sleeping = Make(R"({"active": false, "components": [{"type": "AssetWatcher"}]})", "Sleeping");
  Node* s = Instantiate(*sleeping);
  EXPECT_TRUE(journal.empty());
  EXPECT_FALSE(s->ActiveSelf());
  s->SetActive(true);
  // The two entries are Awake and OnEnable, both held until the root became active.
  EXPECT_EQ(journal.size(), 2u);
}

TEST(AssetsTemplate, WorldPositionStaysDecidesHowTheRootPoseIsRead) {
  Engine engine;
  Node* parent = engine.CreateNode("Parent");
  // The parent is moved, turned and scaled, so reading the root pose as local or as world gives
  // clearly different results.
  parent->SetLocalPosition({10, 0, 0});
  parent->SetLocalRotation(Quat::Euler({0, 90, 0}));
  parent->SetLocalScale({2, 2, 2});
  auto t = Make(R"({"position": [1, 2, 3], "children": [{"name": "C", "position": [0, 0, 1]}]})");

  Node* local = Instantiate(*t, parent, false);
  EXPECT_EQ(local->Parent(), parent);
  EXPECT_EQ(local->LocalPosition(), (Vec3{1, 2, 3}));
  // Worked through: (1, 2, 3) is scaled to (2, 4, 6), turned 90 degrees about y to (6, 4, -2),
  // then moved to (16, 4, -2).
  ExpectNear(local->Position(), parent->TransformPoint({1, 2, 3}), "local pose under the parent");

  // With true the template's pose is a world pose, so the local values have to cancel the
  // parent's. The parent's scale of 2, for example, needs a local scale of 0.5.
  Node* world = Instantiate(*t, parent, true);
  EXPECT_EQ(world->Parent(), parent);
  ExpectNear(world->Position(), {1, 2, 3}, "world pose kept");
  ExpectNear(world->LossyScale(), {1, 1, 1}, "world scale kept");
  ExpectNear(world->Rotation() * Vec3::Forward(), Vec3::Forward(), "world rotation kept");
  // The root ends up unturned with world scale 1, so the child's offset of 1 along z adds directly
  // to (1, 2, 3).
  ExpectNear(world->Find("C")->Position(), {1, 2, 4}, "children follow the root");

  // A position and rotation passed in are world values, even with a parent, and replace the pose
  // in the template.
  Node* placed = Instantiate(*t, Vec3{5, 0, 5}, Quat::Euler({0, 180, 0}), parent);
  ExpectNear(placed->Position(), {5, 0, 5}, "explicit position");
  ExpectNear(placed->Forward(), {0, 0, -1}, "explicit rotation");

  // Without a parent the instance becomes a root of the active scene, where local and world pose
  // agree.
  Node* top = Instantiate(*t);
  EXPECT_EQ(top->Parent(), nullptr);
  EXPECT_EQ(top->GetScene(), engine.ActiveScene());
  EXPECT_EQ(top->Position(), (Vec3{1, 2, 3}));
}

TEST(AssetsTemplate, CloningALiveTreeRemapsInnerReferencesAndKeepsOuterOnes) {
  Engine engine;
  // Stands beside the cloned tree, not in it, so references to it must still lead to this same
  // node in the copy.
  Node* outside = engine.CreateNode("Outside");
  auto* outsideProbe = outside->AddComponent<AssetProbe>();
  Node* original = engine.CreateNode("Original");
  original->SetLocalPosition({0, 0, 4});
  Node* child = engine.CreateNode("Child", original);
  Node* hidden = engine.CreateNode("Hidden", original);
  hidden->SetActive(false);
  auto* p = original->AddComponent<AssetProbe>();
  p->Speed = 42;
  p->Records = {{3, 1, "r", {}, {1}}};
  // References cross the tree in both directions: the root points at its child here, and the child
  // points at the root's probe below. Each also holds one to the outside, so a node and a
  // component are tested on both sides of the border.
  p->Target = child;
  p->Peer = outsideProbe;
  auto* cp = child->AddComponent<AssetProbe>();
  cp->Target = outside;
  cp->Peer = p;
  // Together with the inactive Hidden node this shows that switched-off components and nodes are
  // copied in that state.
  cp->SetEnabled(false);

  Node* parent = engine.CreateNode("Parent");
  parent->SetLocalPosition({0, 0, 10});
  // Keeps the original's world pose: the copy stays at z = 4 under a parent at z = 10, which makes
  // its local z -6.
  Node* copy = Instantiate(*original, parent, true);
  EXPECT_EQ(copy->Name(), "Original");
  ExpectNear(copy->Position(), {0, 0, 4}, "world pose kept");
  auto* q = copy->GetComponent<AssetProbe>();
  EXPECT_FLOAT_EQ(q->Speed, 42);
  EXPECT_EQ(q->Records[0].Values, (std::vector<int>{1}));
  // Inner references are moved over to the copy's own nodes. Left alone, the copy would act on the
  // original's child.
  EXPECT_EQ(q->Target.Get(), copy->Find("Child"));
  EXPECT_EQ(q->Peer.Get(), outsideProbe);
  auto* cq = copy->Find("Child")->GetComponent<AssetProbe>();
  EXPECT_EQ(cq->Target.Get(), outside);
  // The child's reference back to the root's probe must lead to the copied probe, although it
  // belongs to another node of the tree.
  EXPECT_EQ(cq->Peer.Get(), q);
  EXPECT_FALSE(cq->Enabled());
  EXPECT_FALSE(copy->Find("Hidden")->ActiveSelf());

  // Here the local position is kept instead, so the world z is 10 + 4 = 14.
  Node* local = Instantiate(*original, parent, false);
  ExpectNear(local->Position(), {0, 0, 14}, "local pose under the new parent");
}

}  // namespace
}  // namespace zarn::assets_test

namespace zarn::assets_test {
namespace {

TEST(AssetsTemplate, NodesMadeFromOtherTemplatesCopyThemAndOverrideTheirRoot) {
  AssetRootGuard root;
  Engine engine;
  // A node with "template" starts as a copy of that template, then applies its own fields and adds
  // its own components. Paths can lead into the copied part: Bit1/Mesh is not written in this
  // document but comes from LevelBits/Cube. The last child gives only a template.
  auto t = Make(R"({"children": [
      {"name": "Bit1", "template": "LevelBits/Cube", "position": [1, 0, 0],
       "components": [{"type": "AssetWatcher", "Probe": "Bit1:AssetProbe", "Sibling": "Bit1/Mesh"}]},
      {"name": "User", "components": [{"type": "AssetProbe", "Target": "Bit1/Mesh", "Peer": "Bit1"}]},
      {"template": "LevelBits/Gem"}
  ]})");
  ASSERT_TRUE(t->Errors().empty()) << t->Errors()[0];
  Node* n = Instantiate(*t);
  Node* bit = n->Find("Bit1");
  ASSERT_TRUE(bit);
  // Tag, layer and scale are not given in this document and so come from the cube; the position is
  // the override.
  EXPECT_EQ(bit->Tag(), "ZarnObject");
  EXPECT_EQ(bit->Layer(), 8);
  EXPECT_EQ(bit->LocalScale(), (Vec3{0.1f, 0.1f, 0.1f}));
  EXPECT_EQ(bit->LocalPosition(), (Vec3{1, 0, 0}));
  // One component comes from the cube and one is added here. The order matters to bare paths,
  // which take the first component that fits.
  ASSERT_EQ(bit->ComponentCount(), 2u);
  auto* probe = dynamic_cast<AssetProbe*>(bit->ComponentAt(0));
  ASSERT_TRUE(probe) << "the template's components come first";
  EXPECT_EQ(probe->Label, "cube");
  EXPECT_EQ(bit->GetComponent<AssetWatcher>()->Probe.Get(), probe);
  EXPECT_EQ(bit->GetComponent<AssetWatcher>()->Sibling.Get(), bit->Find("Mesh"));
  auto* user = n->Find("User")->GetComponent<AssetProbe>();
  EXPECT_EQ(user->Target.Get(), bit->Find("Mesh"));
  EXPECT_EQ(user->Peer.Get(), probe);
  // Without a "name" the node takes the name of the template it was made from.
  EXPECT_EQ(n->Child(2)->Name(), "Gem");
  EXPECT_EQ(n->Child(2)->GetComponent<AssetProbe>()->Label, "gem");

  auto saved = Template::FromJson(t->ToJson(), "saved", "Piece");
  EXPECT_TRUE(saved->Errors().empty());
  EXPECT_EQ(saved->ToJson(), t->ToJson()) << "saving writes the expanded tree";
}

TEST(AssetsTemplate, BrokenOrLoopingNestedTemplatesAreLoadErrors) {
  AssetRootGuard root;
  LogCapture log;
  auto missing = Make(R"({"children": [{"template": "LevelBits/Nope"}, {"template": 3}]})", "Bad");
  // Both children are reported, in document order: a path that cannot be loaded and a value that
  // is no path. The first failure does not stop the second child from being read.
  ASSERT_EQ(missing->Errors().size(), 2u);
  EXPECT_NE(missing->Errors()[0].find(
                "Pieces/Bad.json: /children/0/template: cannot load template 'LevelBits/Nope'"),
            std::string::npos);
  EXPECT_NE(missing->Errors()[1].find("/children/1/template: expected a template resource path"),
            std::string::npos);
  // The file names itself as a child. The inner load is refused, which ends the recursion, and the
  // outer template is still returned with that one error.
  auto loop = Resources::Load<Template>("Broken/Loop");
  ASSERT_TRUE(loop);
  ASSERT_EQ(loop->Errors().size(), 1u);
  EXPECT_NE(
      loop->Errors()[0].find("Broken/Loop.json: /children/0/template: cannot load template 'Broken/Loop'"),
      std::string::npos);
  // The log also gives the cause, that the template refers to itself, where the error checked
  // above says that it cannot be loaded.
  EXPECT_TRUE(log.Contains("'Broken/Loop' refers to itself"));
}

}  // namespace
}  // namespace zarn::assets_test
