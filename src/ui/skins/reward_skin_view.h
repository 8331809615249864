// The won screen's skin card: the offered skin's picture and name over turning rays and a glow,
// popping in each time it shows; the rays stop when it hides.
#pragma once

#include <memory>
#include <vector>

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
  std::vector<Ref<Image>> risingSuns;  ///< the rays behind the picture
  Ref<Image> glowImage;

  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  void Init(std::shared_ptr<SkinData> skin);
  /// Redraws the card for `data`.
  void Render();
  const std::shared_ptr<SkinData>& GetSkinData() const { return data; }

  std::shared_ptr<SkinData> data;
};

}  // namespace zarn
