// libFuzzer entry for the template and scene loaders: any bytes must load (or be refused) without
// crashing, and whatever loads must instantiate and save.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/assets/scene_manager.h"
#include "engine/assets/template.h"
#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/log/log.h"

namespace {

// A component with a field of every kind, so fuzzed documents reach the field readers.
struct FuzzRecord {
  int N = 0;
  std::vector<float> F;
  void VisitFields(zarn::FieldVisitor& v) {
    zarn::Visit(v, "N", N);
    zarn::Visit(v, "F", F);
  }
};

class FuzzProbe : public zarn::Component {
  ZARN_COMPONENT(FuzzProbe)
 public:
  bool B = false;
  int I = 0;
  float F = 0;
  std::string S;
  zarn::Vec3 V;
  zarn::Quat Q;
  zarn::Color C;
  FuzzRecord R;
  std::vector<FuzzRecord> Rs;
  zarn::Ref<zarn::Node> N;
  zarn::Ref<FuzzProbe> P;
  void VisitFields(zarn::FieldVisitor& v) override {
    zarn::Visit(v, "B", B);
    zarn::Visit(v, "I", I);
    zarn::Visit(v, "F", F);
    zarn::Visit(v, "S", S);
    zarn::Visit(v, "V", V);
    zarn::Visit(v, "Q", Q);
    zarn::Visit(v, "C", C);
    zarn::Visit(v, "R", R);
    zarn::Visit(v, "Rs", Rs);
    zarn::Visit(v, "N", N);
    zarn::Visit(v, "P", P);
  }
};
ZARN_REGISTER_COMPONENT(FuzzProbe);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    zarn::Log::SetStderrEnabled(false);
    return true;
  }();
  (void)quiet;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  zarn::Engine engine;
  if (auto t = zarn::Template::Parse(text, "fuzz.json", "Fuzz")) {
    zarn::Instantiate(*t);
    auto again = zarn::Template::FromJson(t->ToJson(), "fuzz-saved.json", "Fuzz");
    if (again) zarn::Instantiate(*again);
  }
  zarn::Json doc;
  if (zarn::ParseJson(text, "fuzz-scene.json", doc))
    zarn::SceneManager::LoadSceneFromJson(doc, "fuzz-scene.json", "Fuzz");
  return 0;
}
