// LoadingUI: the busy overlay, three dots that pulse one after the other.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace zarn {

class Image;

class LoadingUI : public Component {
  ZARN_COMPONENT(LoadingUI)
 public:
  Ref<Image> L0, L1, L2;

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;
  void OnDestroy() override;
  void Show();
  void Hide();

 private:
  // 0x00222222 read as 0xRRGGBBAA.
  Color _bgColor{0, 34 / 255.0f, 34 / 255.0f, 34 / 255.0f};
};

}  // namespace zarn
