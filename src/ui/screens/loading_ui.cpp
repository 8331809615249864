/*
 * Builds three endless colour loops once in Awake, so Show and Hide only switch the node and never
 * add tweens.
 */
#include "ui/screens/loading_ui.h"

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/tween/tweens.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_tweens.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(LoadingUI);

void LoadingUI::VisitFields(FieldVisitor& v) {
  Visit(v, "L0", L0);
  Visit(v, "L1", L1);
  Visit(v, "L2", L2);
}

void LoadingUI::Awake() {
  struct Dot {
    Image* image;
    float delay, pause;
  };
  // The dots start 0.3 s apart, and each pause shrinks as the delay grows: the two add up to 0.6 s
  // for every dot.
  for (Dot d : {Dot{L0.Get(), 0, 0.6f}, Dot{L1.Get(), 0.3f, 0.3f}, Dot{L2.Get(), 0.6f, 0}}) {
    if (!d.image) continue;
    Tweens::Sequence()
        .Append(UiTweens::ColorTo(d.image, _bgColor, 1))
        .Append(UiTweens::ColorTo(d.image, Color::White(), 1))
        .AppendInterval(d.pause)
        .SetDelay(d.delay)
        .SetLoops(-1)
        .SetUpdate(true)
        .SetTarget(d.image);
  }
}

void LoadingUI::OnDestroy() {
  // The loops have no end of their own, so they are stopped through the image given to SetTarget.
  for (Ref<Image>* r : {&L0, &L1, &L2})
    if (Image* i = r->Get()) Tweens::Kill(i);
}

void LoadingUI::Show() { GetNode().SetActive(true); }
void LoadingUI::Hide() { GetNode().SetActive(false); }

}  // namespace zarn
