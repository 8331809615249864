// libFuzzer entry for the cross-promotion list: any text is parsed without crashing, the entries
// come out sorted by rank, and every address is its raw link plus exactly one tracking query.
//   build/fuzz/tests/fuzz/cross_promo_fuzz -max_total_time=300 -dict=tests/fuzz/cross_promo.dict
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/log/log.h"
#include "services/kovel_cross_promo.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

zarn::Engine& TheEngine() {
  static zarn::Engine* e = [] {
    zarn::Log::SetStderrEnabled(false);
    return new zarn::Engine();
  }();
  return *e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zarn::Node* node = TheEngine().CreateNode("KovelCrossPromo");
  auto* promo = node->AddComponent<zarn::KovelCrossPromo>();
  promo->InitWithJson(std::string_view(reinterpret_cast<const char*>(data), size));
  promo->OnAdvertisingId("00000000-0000-0000-0000-00000000000a");
  const auto& list = promo->Contents();
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) Check(list[i - 1].Rank <= list[i].Rank);
    Check(list[i].Url == zarn::KovelCrossPromo::TrackedUrl(list[i].Link, *promo->AdId(), list[i].VideoName));
  }
  for (size_t i = 0; i < list.size() + 1; ++i) Check((promo->GetNextContent() != nullptr) == !list.empty());
  TheEngine().DestroyImmediate(node);
  return 0;
}
