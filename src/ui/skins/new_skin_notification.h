// The badge on the skins button counting skins unlocked since the skin screen was last closed. The
// count lives for the run only; at zero or less the badge hides.
#pragma once

#include "engine/core/component.h"

namespace zarn {

class Text;

class NewSkinNotification : public Component {
  ZARN_COMPONENT(NewSkinNotification)
 public:
  Ref<Text> text;

  void VisitFields(FieldVisitor& v) override;
  int NewSkinCount() const { return _newSkinCount; }
  void SetNewSkinCount(int count);

 private:
  int _newSkinCount = 0;
};

}  // namespace zarn
