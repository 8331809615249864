// Its own executable: it replaces the global operator new to count allocations.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/assets/template.h"
#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/pool/object_pool.h"

namespace {
// Counts allocations made through the operators below; frees are not counted. Relaxed order is
// enough, because only the total matters.
std::atomic<uint64_t> g_allocations{0};
}

// A zero-size request asks malloc for one byte, since malloc(0) may return null, which would be
// taken for a failure and throw.
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept { return operator new(size, t); }
// Both forms of new take memory from malloc, so each delete hands it back to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace zarn {
namespace {

class SpinBit : public Component {
  ZARN_COMPONENT(SpinBit)
 public:
  float Speed = 0;
  int enables = 0;
  void VisitFields(FieldVisitor& v) override { Visit(v, "Speed", Speed); }
  void OnEnable() override { ++enables; }
  void Update() override {}
};
ZARN_REGISTER_COMPONENT(SpinBit);

TEST(PoolAllocations, WarmSpawnAndDespawnAllocateNothing) {
  Engine engine;
  Node* host = engine.CreateNode("Pool");
  auto* pool = host->AddComponent<ObjectPool>();
  // At 41 characters the name is beyond the inline buffer of the common std::string
  // implementations, so a copy made during Spawn or Despawn would reach the heap and be counted.
  auto bit = Template::Parse(R"({"tag": "ZarnObject", "components": [{"type": "SpinBit", "Speed": 2}],
                                 "children": [{"name": "Mesh"}]})",
                             "LevelBits/SpinBitLongEnoughNameToDefeatSmallStrings.json",
                             "SpinBitLongEnoughNameToDefeatSmallStrings");
  // The 64 prewarmed instances match the 64 spawns of a round, so the bin empties without having
  // to grow.
  pool->AddBin(bit, 64);
  Node* parent = engine.CreateNode("Piece");
  std::vector<Node*> live;
  // Reserved up front, and clear() keeps the capacity, so the push_backs inside the measured
  // rounds add nothing to the count.
  live.reserve(64);
  // One round warms every container that the round touches (hook lists, child lists).
  for (int round = 0; round < 3; ++round) {
    uint64_t before = g_allocations.load();
    for (int i = 0; i < 64; ++i)
      live.push_back(pool->Spawn("SpinBitLongEnoughNameToDefeatSmallStrings", {0, 0, float(i)},
                                 Quat::Identity(), parent));
    // Both ticks lie inside the measured span, so a frame with all 64 live and one after their
    // return must not allocate either.
    engine.Tick(1.0 / 60);
    for (Node* n : live) pool->Despawn(n);
    live.clear();
    engine.Tick(1.0 / 60);
    uint64_t spent = g_allocations.load() - before;
    if (round > 0) {
      EXPECT_EQ(spent, 0u) << "round " << round;
    }
  }
  // The counter sees allocations: a spawn from an empty bin instantiates.
  for (int i = 0; i < 64; ++i)
    live.push_back(pool->Spawn("SpinBitLongEnoughNameToDefeatSmallStrings", {}, Quat::Identity()));
  uint64_t before = g_allocations.load();
  live.push_back(pool->Spawn("SpinBitLongEnoughNameToDefeatSmallStrings", {}, Quat::Identity()));
  EXPECT_GT(g_allocations.load() - before, 0u);
  for (Node* n : live) pool->Despawn(n);
  // 64 prewarmed plus one made for the empty bin: the three rounds, 192 spawns in total, created
  // no instance.
  EXPECT_EQ(pool->FindBin("SpinBitLongEnoughNameToDefeatSmallStrings")->Created(), 65u);
  EXPECT_GE(pool->FindBin("SpinBitLongEnoughNameToDefeatSmallStrings")->Available(), 64u);
}

}  // namespace
}  // namespace zarn
