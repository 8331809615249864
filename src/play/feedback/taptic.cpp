#include "play/feedback/taptic.h"

namespace zarn {

// Vibration lands with the feedback module; until then these are deliberate no-ops.
void TapticHandler::Died() {}
void TapticManager::Selection() {}

}  // namespace zarn
