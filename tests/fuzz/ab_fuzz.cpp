// libFuzzer entry for the A/B definitions: any text must be processed without crashing, and
// afterwards memory and store agree, every value keeps its default's type, and text that is not a
// JSON array changes nothing at all.
//   build/fuzz/tests/fuzz/ab_fuzz -max_total_time=300 -dict=tests/fuzz/ab.dict CORPUS_DIR
//   tests/fuzz/ab_corpus
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "ab/kovel_ab.h"
#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/core/random.h"
#include "engine/log/log.h"
#include "engine/prefs/prefs.h"
#include "services/analytics.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

zarn::KovelAB* NewEngine(zarn::Engine& engine, zarn::Node*& node) {
  node = engine.CreateNode("KovelAB");
  auto* ab = node->AddComponent<zarn::KovelAB>();
  ab->RegisterTest("tuning", {{"speed", 1.5f}, {"label", std::string("plain")}, {"count", 3}, {"on", true}});
  ab->RegisterTest("tuning_b", {{"count", 7}});
  ab->Init();
  return ab;
}

void CheckConsistent(const zarn::KovelAB& ab) {
  for (const auto& t : ab.ActiveTests) {
    Check(t.SelectedGroup >= -3);
    Check(zarn::Prefs::GetInt(t.Type, -2) == t.SelectedGroup);
    Check(t.ActualValues.size() == t.DefaultValues.size());
    for (const auto& [key, def] : t.DefaultValues) {
      auto it = t.ActualValues.find(key);
      Check(it != t.ActualValues.end() && it->second.index() == def.index());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  zarn::Log::SetStderrEnabled(false);
  zarn::Prefs::ResetForTests();
  zarn::Random::InitState(size);

  // A fresh engine per input: the analytics queue checked below is its own.
  zarn::Engine engine;
  zarn::Node* node = nullptr;
  zarn::KovelAB* ab = NewEngine(engine, node);
  const int level = size > 0 ? static_cast<int8_t>(data[0]) : 0;
  ab->InitWithJson(text, level);
  CheckConsistent(*ab);

  nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_array()) {
    for (const auto& t : ab->ActiveTests) Check(t.SelectedGroup == -2 && !zarn::Prefs::HasKey(t.Type));
    Check(zarn::Analytics::Queue().empty());
  }

  // A restart reads back exactly what was stored; a second pass keeps memory and store in step.
  std::vector<int> states;
  for (const auto& t : ab->ActiveTests) states.push_back(t.SelectedGroup);
  engine.DestroyImmediate(node);
  ab = NewEngine(engine, node);
  for (size_t i = 0; i < states.size(); ++i) Check(ab->ActiveTests[i].SelectedGroup == states[i]);
  ab->InitWithJson(text, level);
  CheckConsistent(*ab);
  engine.DestroyImmediate(node);
  return 0;
}
