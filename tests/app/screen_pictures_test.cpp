// The golden comparison: it must fail a picture whose button moved or went missing and pass one
// that differs only by a driver's rounding and antialiasing.
#include "app/screen_pictures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace zarn {
namespace {

// A screen-like picture: a dark ground with one light button.
Picture Screen(int buttonX, int buttonY, bool button = true) {
  Picture p{270, 480, std::vector<uint8_t>(270 * 480 * 4)};
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const bool on = button && x >= buttonX && x < buttonX + 80 && y >= buttonY && y < buttonY + 40;
      const uint8_t rgba[4] = {static_cast<uint8_t>(on ? 61 : 40), static_cast<uint8_t>(on ? 139 : 44),
                               static_cast<uint8_t>(on ? 255 : 70), 255};
      std::memcpy(p.At(x, y), rgba, 4);
    }
  return p;
}

TEST(ScreenPictures, TheGoldenComparisonCatchesAMovedOrMissingElementButNotRounding) {
  constexpr float kLimit = 24;                             // zarn_screens' limit per grid cell
  const Picture golden = Shrink(Screen(95, 300), 54, 96);  // stored as zarn_screens stores it

  Picture noisy = Screen(95, 300);
  std::mt19937 random(3);
  for (uint8_t& c : noisy.rgba) c = static_cast<uint8_t>(std::clamp(int(c) + int(random() % 9) - 4, 0, 255));
  Picture antialiased = Screen(96, 301);  // a pixel off: a driver's rounding of the edges

  struct Case {
    const char* name;
    Picture shot;
    bool same;
  };
  for (const Case& c :
       {Case{"pixel noise", noisy, true}, Case{"one pixel off", antialiased, true},
        Case{"moved by a tenth of the screen", Screen(95, 348), false},
        Case{"moved sideways", Screen(150, 300), false}, Case{"missing", Screen(0, 0, false), false}}) {
    SCOPED_TRACE(c.name);
    const PictureDifference d = ComparePictures(c.shot, golden, 27, 48);
    EXPECT_EQ(d.worstCell <= kLimit, c.same) << "worst cell " << d.worstCell;
  }
}

TEST(ScreenPictures, InsetsCoverWhatTheSafeAreaLeavesOutAndTheSheetKeepsEachShotsPlace) {
  Picture p = Screen(95, 300);
  PaintInsets(p, {0, 20, 270, 430});  // 30 rows of status bar at the top, 20 of home bar below
  EXPECT_EQ(p.At(135, 5)[0], 0) << "the notch";
  EXPECT_EQ(p.At(5, 5)[2], 70) << "the status bar beside the notch shows the game";
  EXPECT_EQ(p.At(135, 40)[2], 70) << "inside the safe area nothing is painted";

  const Picture sheet = ContactSheet({Screen(0, 0), Picture{}, Screen(0, 0, false)}, 2, 96);
  EXPECT_EQ(sheet.width, 12 + 2 * (54 + 12));
  EXPECT_EQ(sheet.height, 12 + 2 * (96 + 12));
  EXPECT_EQ(sheet.At(14, 14)[2], 255) << "the first shot's button, top left";
  EXPECT_EQ(sheet.At(12 + 66 + 2, 14)[2], 34) << "an empty cell keeps the ground";
}

}  // namespace
}  // namespace zarn
