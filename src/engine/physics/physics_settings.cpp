/*
 * Copies layer names, collision masks and gravity from editable fields into the engine's
 * PhysicsWorld. Enabling the component, or reading its fields while it is active, runs Apply,
 * which corrects the array sizes before pushing anything.
 */
#include "engine/physics/physics_settings.h"

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/log/log.h"
#include "engine/physics/physics_world.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(PhysicsSettings);

// -1 sets all 32 bits, so by default every layer collides with every layer.
PhysicsSettings::PhysicsSettings() : layerNames(32), collisionMatrix(32, -1) { layerNames[0] = "Default"; }

void PhysicsSettings::OnEnable() { Apply(); }

void PhysicsSettings::Apply() {
  const std::string source = "PhysicsSettings '" + GetNode().Name() + "'";
  // The loops below index 0..31 unchecked; 30 names would gain two empty ones, 33 would lose the
  // last.
  if (layerNames.size() != 32) {
    Log::Error(source, "layerNames has " + std::to_string(layerNames.size()) + " entries, expected 32");
    layerNames.resize(32);
  }
  if (collisionMatrix.size() != 32) {
    Log::Error(source,
               "collisionMatrix has " + std::to_string(collisionMatrix.size()) + " rows, expected 32");
    collisionMatrix.resize(32, -1);
  }
  PhysicsWorld& w = PhysicsWorld::Of(Engine::Get());
  for (int i = 0; i < 32; ++i) {
    for (int j = 0; j < i; ++j)
      if (!layerNames[i].empty() && layerNames[i] == layerNames[j])
        Log::Error(source, "layer name '" + layerNames[i] + "' is used twice; the lower layer wins");
    w.SetLayerName(i, layerNames[i]);
  }
  uint32_t rows[32];
  for (int i = 0; i < 32; ++i) rows[i] = static_cast<uint32_t>(collisionMatrix[i]);
  // Both rows must allow a pair: if row 3 lacks bit 5, layers 3 and 5 don't collide, whatever row
  // 5 says.
  w.SetCollisionMatrix(rows);
  w.SetGravity(gravity);
}

void PhysicsSettings::VisitFields(FieldVisitor& v) {
  Visit(v, "layerNames", layerNames);
  Visit(v, "collisionMatrix", collisionMatrix);
  Visit(v, "gravity", gravity);
  // Values read while inactive wait for OnEnable.
  if (v.Reading() && IsActiveAndEnabled()) Apply();
}

}  // namespace zarn
