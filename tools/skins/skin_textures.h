// Skin textures drawn by code: each pattern is a pure function of the pixel's place, so the same
// build always writes the same bytes. Ball textures wrap the sphere (u around, v pole to pole);
// hole textures are square and read outwards from the centre.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace skins {

struct Rgb {
  uint8_t r, g, b;
};

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // rows top first
  void Set(int x, int y, Rgb c);
};

/// Names of the drawable patterns; Draw fails loudly on any other.
const std::vector<std::string>& BallPatterns();
const std::vector<std::string>& HolePatterns();
Image DrawBall(const std::string& pattern, int width, int height);
Image DrawHole(const std::string& pattern, int size);

}  // namespace skins
