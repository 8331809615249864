/*
 * Moves RGBA8 pictures between image files and memory, and paints, scales and compares them there.
 * Texture and WritePng work with bottom-up rows, so LoadPicture and SavePicture turn the rows over
 * and the code between them counts from the top. Shrink is the shared core: ContactSheet scales
 * each shot with it, and ComparePictures reduces both pictures to grid cells with it.
 */
#include "app/screen_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/assets/paths.h"
#include "engine/log/log.h"
#include "engine/render/texture.h"

namespace zarn {

bool LoadPicture(const std::string& path, Picture& out) {
  std::string bytes;
  if (!Files::ReadAll(path, bytes)) {
    Log::Error("ScreenPictures", "cannot read " + path);
    return false;
  }
  auto texture = Texture::FromImageBytes(bytes.data(), bytes.size(), path);
  // `out` is written only past this point, so a failed load leaves its old contents.
  if (!texture) return false;
  out.width = texture->Width();
  out.height = texture->Height();
  out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
  const size_t row = static_cast<size_t>(out.width) * 4;
  for (int y = 0; y < out.height; ++y)  // the texture's rows are bottom-up
    std::memcpy(out.At(0, y), texture->Pixels().data() + (out.height - 1 - y) * row, row);
  return true;
}

bool SavePicture(const std::string& path, const Picture& picture) {
  std::vector<uint8_t> flipped(picture.rgba.size());
  const size_t row = static_cast<size_t>(picture.width) * 4;
  for (int y = 0; y < picture.height; ++y)
    std::memcpy(flipped.data() + (picture.height - 1 - y) * row, picture.At(0, y), row);
  return WritePng(path, picture.width, picture.height, flipped.data());
}

namespace {

// Covers x0 to x1 and y0 to y1 without the end column and row. Clamping cuts off what lies outside
// the picture, and an empty or reversed range paints nothing.
void Fill(Picture& p, int x0, int y0, int x1, int y1, const uint8_t rgba[4]) {
  x0 = std::clamp(x0, 0, p.width);
  x1 = std::clamp(x1, 0, p.width);
  y0 = std::clamp(y0, 0, p.height);
  y1 = std::clamp(y1, 0, p.height);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) std::memcpy(p.At(x, y), rgba, 4);
}

}  // namespace

void PaintInsets(Picture& p, ScreenRect safe) {
  static constexpr uint8_t kBlack[4] = {0, 0, 0, 255};
  static constexpr uint8_t kBar[4] = {235, 235, 240, 255};
  // Turns the safe area's upward y into rows from the top: at height 2532, a safe area from 100 to
  // 2400 leaves 132 rows above it.
  const int top = static_cast<int>(std::lround(p.height - (safe.y + safe.height)));  // rows, top-down
  const int bottom = static_cast<int>(std::lround(safe.y));
  if (top > 0) {
    // The status bar shows through as the game's own picture; the notch itself is black.
    const int w = p.width * 2 / 5;
    Fill(p, (p.width - w) / 2, 0, (p.width + w) / 2, top, kBlack);
  }
  if (bottom > 0) {
    // At least 2 rows, because h / 2 goes to each side of the centre and a height of 1 would paint
    // none. A bottom inset of 102 gives h 17, so 16 rows are painted.
    const int w = p.width / 3, h = std::max(2, bottom / 6);
    Fill(p, (p.width - w) / 2, p.height - bottom / 2 - h / 2, (p.width + w) / 2,
         p.height - bottom / 2 + h / 2, kBar);
  }
  Fill(p, 0, 0, static_cast<int>(safe.x), p.height, kBlack);
  Fill(p, static_cast<int>(safe.x + safe.width), 0, p.width, p.height, kBlack);
}

Picture Shrink(const Picture& src, int width, int height) {
  Picture out{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
  for (int y = 0; y < height; ++y) {
    // Going from 5 rows to 2, the ranges are 0-2 and 2-5, end excluded, so no source row is
    // skipped or counted twice. When enlarging, the max keeps one source row in the range, and n
    // below cannot be 0.
    const int sy0 = y * src.height / height, sy1 = std::max(sy0 + 1, (y + 1) * src.height / height);
    for (int x = 0; x < width; ++x) {
      const int sx0 = x * src.width / width, sx1 = std::max(sx0 + 1, (x + 1) * src.width / width);
      uint32_t sum[4] = {0, 0, 0, 0};
      for (int sy = sy0; sy < sy1; ++sy)
        for (int sx = sx0; sx < sx1; ++sx)
          for (int c = 0; c < 4; ++c) sum[c] += src.At(sx, sy)[c];
      const uint32_t n = static_cast<uint32_t>((sx1 - sx0) * (sy1 - sy0));
      // Adding n / 2 rounds to nearest: a sum of 10 over 4 pixels gives 3, not 2.
      for (int c = 0; c < 4; ++c) out.At(x, y)[c] = static_cast<uint8_t>((sum[c] + n / 2) / n);
    }
  }
  return out;
}

Picture ContactSheet(const std::vector<Picture>& shots, int columns, int cellHeight) {
  constexpr int kGap = 12;
  int cellWidth = 0;
  for (const Picture& s : shots)
    if (s.height > 0) cellWidth = std::max(cellWidth, s.width * cellHeight / s.height);
  // Rounds up, so 10 shots in 9 columns take 2 rows; `columns` must be above 0.
  const int rows = (static_cast<int>(shots.size()) + columns - 1) / columns;
  Picture sheet{kGap + columns * (cellWidth + kGap), kGap + rows * (cellHeight + kGap), {}};
  sheet.rgba.resize(static_cast<size_t>(sheet.width) * sheet.height * 4);
  static constexpr uint8_t kGround[4] = {24, 26, 34, 255};
  Fill(sheet, 0, 0, sheet.width, sheet.height, kGround);
  for (size_t i = 0; i < shots.size(); ++i) {
    // An empty picture keeps its place as bare ground, which lets a caller pad out a row.
    if (shots[i].height <= 0) continue;
    const Picture cell = Shrink(shots[i], shots[i].width * cellHeight / shots[i].height, cellHeight);
    // Centres a narrow shot in the common cell width: 270 pixels in a 360 cell start 45 in.
    const int x0 = kGap + static_cast<int>(i % columns) * (cellWidth + kGap) + (cellWidth - cell.width) / 2;
    const int y0 = kGap + static_cast<int>(i / columns) * (cellHeight + kGap);
    for (int y = 0; y < cell.height; ++y) std::memcpy(sheet.At(x0, y0 + y), cell.At(0, y), cell.width * 4);
  }
  return sheet;
}

PictureDifference ComparePictures(const Picture& a, const Picture& b, int cols, int rows) {
  const Picture sa = Shrink(a, cols, rows), sb = Shrink(b, cols, rows);
  PictureDifference d;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) {
      float diff = 0;
      // Alpha is left out; channels off by 30, 0 and 0 give a cell difference of 10.
      for (int c = 0; c < 3; ++c) diff += std::abs(float(sa.At(x, y)[c]) - float(sb.At(x, y)[c]));
      diff /= 3;
      // On a tie the first cell in row order stays, and equal grids leave 0 at (0, 0).
      if (diff > d.worstCell) d = {diff, x, y};
    }
  return d;
}

}  // namespace zarn
