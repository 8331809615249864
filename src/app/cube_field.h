// CubeField: fills a rectangle with a grid of small cubes at start, cycling through its materials.
// It is how the render test scene gets a few thousand objects without a few thousand nodes in JSON.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace zarn {

class CubeField : public Component {
  ZARN_COMPONENT(CubeField)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Start() override;

  int count = 1000;
  int columns = 40;
  float spacing = 0.3f;
  float size = 0.2f;
  std::shared_ptr<Mesh> mesh;
  std::vector<std::shared_ptr<Material>> materials;
};

}  // namespace zarn
