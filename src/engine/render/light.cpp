/*
 * Enabled lights enrol in a list kept per engine, from which PickLights takes the two strongest;
 * the ambient colour is engine state beside it.
 */
#include "engine/render/light.h"

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/render/swap_list.h"

namespace zarn {
namespace {
std::vector<Light*>& List() { return detail::EngineListOf<Light>(); }
struct EngineAmbient {
  Color color{0.42f, 0.44f, 0.50f, 1};
};
}  // namespace

ZARN_REGISTER_COMPONENT(Light);

Light::~Light() { OnDisable(); }
void Light::OnEnable() { detail::SwapListAdd(List(), _list, this, _listIndex); }
void Light::OnDisable() {
  // Uses the list remembered by OnEnable, so the destructor's call needs no engine lookup.
  detail::SwapListRemove(_list, _listIndex, [](Light* l) -> int& { return l->_listIndex; });
}
const std::vector<Light*>& Light::All() { return List(); }

void Light::VisitFields(FieldVisitor& v) {
  Visit(v, "Color", _color);
  Visit(v, "Intensity", _intensity);
  // A loaded intensity passes through the setter, which raises negative values to 0.
  if (v.Reading()) SetIntensity(_intensity);
}

Vec3 Light::Direction() const { return GetNode().Forward(); }

int Light::PickLights(Light* out[2]) {
  int n = 0;
  out[0] = out[1] = nullptr;
  for (Light* l : List()) {
    // Intensities 1, 3, 2 end as 3 and 2: the 3 pushes the 1 into second place, then the 2
    // replaces it. Ties keep list order.
    if (!out[0] || l->_intensity > out[0]->_intensity) {
      out[1] = out[0];
      out[0] = l;
    } else if (!out[1] || l->_intensity > out[1]->_intensity) {
      out[1] = l;
    }
  }
  n = out[0] ? (out[1] ? 2 : 1) : 0;
  return n;
}

Color Light::Ambient() { return Engine::Get().State<EngineAmbient>().color; }
void Light::SetAmbient(Color c) { Engine::Get().State<EngineAmbient>().color = c; }

}  // namespace zarn
