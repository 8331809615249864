// The tap-to-close view of a newly unlocked skin: its picture over slowly turning rays and a glow,
// with its name. Closing it runs the callback the opener left, if any.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "play/ball/skin_data.h"

namespace zarn {

class Button;
class Image;
class Text;

class SkinUnlockScreenView : public Component {
  ZARN_COMPONENT(SkinUnlockScreenView)
 public:
  Ref<Button> button;
  Ref<Image> previewImage;
  Ref<Text> nameText;
  std::vector<Ref<Image>> rays;  ///< turning in opposite senses
  Ref<Node> card;                ///< pops in each time the view shows
  std::function<void()> OnSkinUnlockCallback;

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  void Show(const std::shared_ptr<SkinData>& skin);
  const std::shared_ptr<SkinData>& Shown() const { return _skin; }
  /// Hides the view, then runs the callback.
  void OnClick();

 private:
  std::shared_ptr<SkinData> _skin;
};

/// Rays that turn for as long as they are shown, one sense for even indices and the other for odd.
void StartRays(std::vector<Ref<Image>>& rays, float secondsPerTurn);
void StopRays(std::vector<Ref<Image>>& rays);
/// The skin's panel picture in `image` (hidden when the skin has none).
void ShowPanelPicture(Image* image, const SkinData& skin);

}  // namespace zarn
