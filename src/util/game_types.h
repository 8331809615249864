// Types the whole system shares: the game state and the purpose of a rewarded video. They live in
// the lowest system layer so analytics, ads, play, the game and the screens can all name them.
#pragma once

namespace zarn {

enum class State { WaitingToStart = 0, Playing = 1, Dead = 2, Won = 3 };

enum class RewardType { Continue = 0, Skin = 1, GemMultiplier = 2 };

inline const char* StateName(State state) {
  switch (state) {
    case State::WaitingToStart:
      return "WaitingToStart";
    case State::Playing:
      return "Playing";
    case State::Dead:
      return "Dead";
    case State::Won:
      return "Won";
  }
  return "?";
}

inline const char* RewardTypeName(RewardType t) {
  switch (t) {
    case RewardType::Continue:
      return "Continue";
    case RewardType::Skin:
      return "Skin";
    case RewardType::GemMultiplier:
      return "GemMultiplier";
  }
  return "Unknown";
}

}  // namespace zarn
