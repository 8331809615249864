/*
 * Gives each game state its fixed text, and "?" for a value outside the four states.
 */
#include "game/flow/game_types.h"

namespace zarn {

const char* StateName(State state) {
  switch (state) {
    case State::WaitingToStart: return "WaitingToStart";
    case State::Playing: return "Playing";
    case State::Dead: return "Dead";
    case State::Won: return "Won";
  }
  return "?";
}

}  // namespace zarn
