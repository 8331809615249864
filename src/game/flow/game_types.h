// Types shared by the whole game: the game state (and, from the ad layer, the purpose of a
// rewarded video).
#pragma once

#include "ads/reward_type.h"

namespace zarn {

enum class State { WaitingToStart = 0, Playing = 1, Dead = 2, Won = 3 };

const char* StateName(State state);

}  // namespace zarn
