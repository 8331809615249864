// Pictures of the screens for review and for golden tests: loading and writing PNGs, painting a
// phone's notch and home bar over what the safe area leaves out, shrinking, laying shots out on a
// contact sheet, and a tolerant comparison. The comparison looks at a coarse grid of cell means,
// so a driver's rounding or a glyph's antialiasing stays far under the limit while an element that
// moved or went missing changes whole cells.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/screen.h"

namespace zarn {

/// RGBA8, rows top-down.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;

  uint8_t* At(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
  const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

/// False (logged with the path) when the file is missing or not an image.
bool LoadPicture(const std::string& path, Picture& out);
bool SavePicture(const std::string& path, const Picture& picture);

/// Paints what a phone covers outside `safe` (screen pixels, y up from the bottom): a status bar
/// with a notch at the top, a home bar at the bottom.
void PaintInsets(Picture& picture, ScreenRect safe);

/// Box-filtered to `width` x `height`.
Picture Shrink(const Picture& picture, int width, int height);

/// Shots in rows of `columns`, each scaled to `cellHeight` tall (keeping its aspect), on a dark
/// ground with a gap between cells.
Picture ContactSheet(const std::vector<Picture>& shots, int columns, int cellHeight);

struct PictureDifference {
  float worstCell = 0;  ///< largest mean absolute difference of one grid cell, 0..255
  int worstX = 0, worstY = 0;
};

/// Both pictures shrunk to a `cols` x `rows` grid and compared cell by cell (per channel mean).
PictureDifference ComparePictures(const Picture& a, const Picture& b, int cols, int rows);

}  // namespace zarn
