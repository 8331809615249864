// Shared scene pieces for the physics tests: a ground slab, 0.05-unit bits with the settings the
// game's bits use, and a component that records every contact it hears about.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"

namespace zarn::test {

class ContactLog : public Component {
  ZARN_COMPONENT(ContactLog)

 public:
  std::vector<std::string> events;  // "enter:<other node>", "exit:<other node>", "hit:<other node>"
  std::vector<Collision> hits;
  void OnTriggerEnter(Collider& other) override { events.push_back("enter:" + other.GetNode().Name()); }
  void OnTriggerExit(Collider& other) override { events.push_back("exit:" + other.GetNode().Name()); }
  void OnCollisionEnter(const Collision& c) override {
    events.push_back("hit:" + c.collider->GetNode().Name());
    hits.push_back(c);
  }
  int Count(const std::string& e) const {
    int n = 0;
    for (auto& x : events) n += x == e;
    return n;
  }
};

class PhysicsFixture : public ::testing::Test {
 protected:
  static constexpr float kBit = 0.05f;

  Node* Ground(int layer = 0) {
    Node* g = engine.CreateNode("ground");
    g->SetPosition({0, -0.1f, 0});
    g->SetLayer(layer);
    auto* box = g->AddComponent<BoxCollider>();
    box->SetSize({20, 0.2f, 20});
    box->SetFriction(0.8f);
    return g;
  }

  /// A bit as the game's pieces lay them out: 0.05 cube, mass 0.1, friction 0.8, light damping.
  Rigidbody* Bit(std::string name, Vec3 pos, int layer = 0, Node* parent = nullptr) {
    Node* n = engine.CreateNode(std::move(name), parent);
    n->SetPosition(pos);
    n->SetLayer(layer);
    auto* rb = n->AddComponent<Rigidbody>();
    rb->SetMass(0.1f);
    rb->SetDrag(-std::log(0.95f));
    rb->SetAngularDrag(-std::log(0.7f));
    auto* box = n->AddComponent<BoxCollider>();
    box->SetSize({kBit, kBit, kBit});
    box->SetFriction(0.8f);
    return rb;
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.Tick(0.02);
  }

  Engine engine;
};

}  // namespace zarn::test
