// The won screen's skin card: the offered skin's picture and name, popping in each time it shows.
#pragma once

#include <memory>

#include "engine/core/component.h"
#include "play/ball/skin_data.h"

namespace zarn {

class Image;
class Text;

class RewardSkinView : public Component {
  ZARN_COMPONENT(RewardSkinView)
 public:
  Ref<Image> previewImage;
  Ref<Text> nameText;

  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override;

  void Init(std::shared_ptr<SkinData> skin);
  /// Redraws the card for `data`.
  void Render();
  const std::shared_ptr<SkinData>& GetSkinData() const { return data; }

  std::shared_ptr<SkinData> data;
};

}  // namespace zarn
