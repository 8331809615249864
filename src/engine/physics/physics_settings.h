// PhysicsSettings: the scene's layer names, collision matrix and gravity. When it becomes active it
// replaces the world's settings; bodies already in the world are re-filtered at once.
// collisionMatrix[i] has bit j set when layer i collides with layer j (kept symmetric on apply).
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"

namespace zarn {

class PhysicsSettings : public Component {
  ZARN_COMPONENT(PhysicsSettings)

 public:
  PhysicsSettings();

  std::vector<std::string> layerNames;  ///< 32 entries; empty names are unnamed layers
  std::vector<int> collisionMatrix;     ///< 32 rows of 32-bit masks
  Vec3 gravity{0, -9.81f, 0};

  /// Pushes these values into the world (also called when the component becomes active).
  void Apply();

  void OnEnable() override;
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace zarn
