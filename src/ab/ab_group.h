// Group numbers of an A/B test, and the conversion from a stored group state.
#pragma once

namespace zarn {

enum class ABGroup { A = 0, B = 1, C = 2, D = 3, E = 4, F = 5, Default = 0 };

struct ABGroupExtensions {
  /// Any negative state (not decided, not in the test, purged) is Default; others keep their number.
  static ABGroup ParseGroup(int groupNo) {
    return groupNo < 0 ? ABGroup::Default : static_cast<ABGroup>(groupNo);
  }
};

}  // namespace zarn
