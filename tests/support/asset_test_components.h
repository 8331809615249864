// Components and records used by the asset tests: one field of every kind, and a component that
// writes down what it sees when it wakes.
#pragma once

#include <string>
#include <vector>

#include "engine/assets/paths.h"
#include "engine/assets/resources.h"
#include "engine/core/component.h"
#include "engine/core/node.h"

namespace zarn::assets_test {

struct Entry {
  int Count = 0;
  float Weight = 1;
  std::string Label = "none";
  Vec3 Offset;
  std::vector<int> Values;
  void VisitFields(FieldVisitor& v) {
    Visit(v, "Count", Count);
    Visit(v, "Weight", Weight);
    Visit(v, "Label", Label);
    Visit(v, "Offset", Offset);
    Visit(v, "Values", Values);
  }
};

struct Catalogue {
  std::vector<Entry> Entries;
  Entry Main;
  bool Enabled = true;
  void VisitFields(FieldVisitor& v) {
    Visit(v, "Entries", Entries);
    Visit(v, "Main", Main);
    Visit(v, "Enabled", Enabled);
  }
};

enum class Mode { Idle = 0, Spin = 1, Slide = 2 };

class AssetProbe : public Component {
  ZARN_COMPONENT(AssetProbe)
 public:
  bool Flag = false;
  int Count = 0;
  float Speed = 1;
  std::string Label = "probe";
  Vec2 Size;
  Vec3 Axis{0, 1, 0};
  Vec4 Extra;
  Quat Turn;
  Color Tint;
  Mode Kind = Mode::Idle;
  Entry Record;
  std::vector<Entry> Records;
  std::vector<float> Weights;
  Ref<Node> Target;
  Ref<AssetProbe> Peer;
  std::shared_ptr<TextAsset> Text;
  void VisitFields(FieldVisitor& v) override {
    Visit(v, "Flag", Flag);
    Visit(v, "Count", Count);
    Visit(v, "Speed", Speed);
    Visit(v, "Label", Label);
    Visit(v, "Size", Size);
    Visit(v, "Axis", Axis);
    Visit(v, "Extra", Extra);
    Visit(v, "Turn", Turn);
    Visit(v, "Tint", Tint);
    Visit(v, "Kind", Kind);
    Visit(v, "Record", Record);
    Visit(v, "Records", Records);
    Visit(v, "Weights", Weights);
    Visit(v, "Target", Target);
    Visit(v, "Peer", Peer);
    Visit(v, "Text", Text);
  }
};

/// Notes in Journal() what it sees in Awake and OnEnable.
class AssetWatcher : public Component {
  ZARN_COMPONENT(AssetWatcher)
 public:
  Ref<AssetProbe> Probe;
  Ref<Node> Sibling;
  static std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
  }
  void VisitFields(FieldVisitor& v) override {
    Visit(v, "Probe", Probe);
    Visit(v, "Sibling", Sibling);
  }
  void Awake() override {
    std::string seen = GetNode().Name() + ":Awake";
    seen += Probe ? " probe.Speed=" + std::to_string(static_cast<int>(Probe->Speed)) : " probe=none";
    seen += Sibling ? " sibling=" + Sibling->Name() + "/" + std::to_string(Sibling->ChildCount())
                    : " sibling=none";
    Journal().push_back(seen);
  }
  void OnEnable() override { Journal().push_back(GetNode().Name() + ":OnEnable"); }
};

/// An asset type with its own loader, as render and audio will add.
class KeyValueAsset : public Asset {
 public:
  std::string key, value;
};

class AssetUser : public Component {
  ZARN_COMPONENT(AssetUser)
 public:
  std::shared_ptr<KeyValueAsset> Data;
  void VisitFields(FieldVisitor& v) override { Visit(v, "Data", Data); }
};

/// A data asset read by the object mapper.
class SkinRecordAsset : public Asset {
 public:
  std::string Name;
  int Order = 0;
  Color Tint;
  void VisitFields(FieldVisitor& v) {
    Visit(v, "Name", Name);
    Visit(v, "Order", Order);
    Visit(v, "Tint", Tint);
  }
};

/// Points the asset root at tests/data/assets and empties the cache around a test.
class AssetRootGuard {
 public:
  AssetRootGuard() {
    Paths::SetAssetsRoot(ZARN_TEST_ASSETS);
    Resources::ClearCache();
  }
  ~AssetRootGuard() {
    Resources::ClearCache();
    Paths::SetAssetsRoot("");
  }
};

}  // namespace zarn::assets_test
