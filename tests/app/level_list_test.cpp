/*
 * Checks that ParseLevelList turns a comma-separated list of levels and ranges into numbers in
 * written order, keeping duplicates, and refuses malformed text with a reason.
 */
#include "app/level_list.h"

#include <gtest/gtest.h>

namespace zarn {
namespace {

struct Good {
  const char* text;
  std::vector<int> levels;
};

TEST(LevelList, ReadsNumbersAndRangesInOrder) {
  // A minus can be a sign or a range mark: "-3--1" reads as -3, mark, -1.
  const Good cases[] = {
      {"0", {0}},
      {"3,1,2", {3, 1, 2}},
      {"0-4", {0, 1, 2, 3, 4}},
      {"7-7", {7}},
      {"0-2,-1,-2", {0, 1, 2, -1, -2}},
      {"-3--1", {-3, -2, -1}},
      {"-2-1", {-2, -1, 0, 1}},
      {" 1 , 2 - 3 ", {1, 2, 3}},
      {"4,4", {4, 4}},
      {"-2147483648", {-2147483648}},
  };
  for (const Good& c : cases) {
    std::string error;
    auto levels = ParseLevelList(c.text, &error);
    ASSERT_TRUE(levels) << c.text << ": " << error;
    EXPECT_EQ(*levels, c.levels) << c.text;
  }
}

TEST(LevelList, RefusesMalformedListsWithAReason) {
  // "0-99999999" is well formed but refused for its size, and "2147483648" is one more than an int
  // holds.
  for (const char* text : {"", ",", "1,", ",1", "1,,2", "a", "1x", "+1", "-", "--1", "1-", "-1-", "5-2",
                           "-1--3", "1-2-3", "2147483648", "0-99999999", "1.5"}) {
    std::string error;
    EXPECT_FALSE(ParseLevelList(text, &error)) << "'" << text << "'";
    EXPECT_FALSE(error.empty()) << "'" << text << "'";
  }
}

}  // namespace
}  // namespace zarn
