// Purpose of a rewarded video.
#pragma once

namespace zarn {

// Labels what a rewarded video was watched for and turns each label into fixed text, with
// "Unknown" for other values.
enum class RewardType { Continue = 0, Skin = 1, GemMultiplier = 2 };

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
