/*
 * Turns a pattern name into RGB pixels. DrawBall and DrawHole look the name up in a table of small
 * colour functions, convert each pixel's centre to surface coordinates (u and v on a ball, d and a
 * in a hole) and store the colour that comes back. The tables are built on first use and never
 * change afterwards, and the colour functions keep no state, so pixels could be drawn in any
 * order. Since u and a run in a circle, a pattern has to join up where 1 meets 0, which is why so
 * many of them use whole or even repeat counts.
 */
#include "skin_textures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>

#define STB_PERLIN_IMPLEMENTATION
#include <stb_perlin.h>

namespace skins {
namespace {

constexpr float kPi = 3.14159265f;

Rgb Mix(Rgb a, Rgb b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  // The bytes promote to int, so y - x may be negative: from 200 to 100 at t = 0.25 gives 175.
  // With t clamped, the result stays between the two ends and fits a byte.
  auto m = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * t)); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

// The clamp in Mix means f above 1 returns c unchanged, never something brighter.
Rgb Shade(Rgb c, float f) { return Mix({0, 0, 0}, c, f); }

Rgb Hue(float h) {  // h in turns, full saturation, a little softened
  auto ch = [h](float o) {
    float k = std::fmod(h * 6 + o, 6.0f);
    // At h = 0 the offsets 5, 3 and 1 give 255, 64 and 64, a soft red; the 0.75 keeps channels
    // from falling below 64.
    return static_cast<uint8_t>(std::lround(255 * (1 - 0.75f * std::clamp(std::min(k, 4 - k), 0.0f, 1.0f))));
  };
  return {ch(5), ch(3), ch(1)};
}

float Noise(float x, float y, float z) { return stb_perlin_noise3(x, y, z, 0, 0, 0); }
// Noise that wraps around the ball: `periods` (a power of two) repeats in u's one turn.
float AroundNoise(float u, int periods, float y, float z) {
  return stb_perlin_noise3(u * periods, y, z, periods, 0, 0);
}

// u in [0, 1) around the ball, v in [0, 1] from the north pole down.
using BallPattern = std::function<Rgb(float u, float v)>;

const std::map<std::string, BallPattern>& Balls() {
  static const std::map<std::string, BallPattern> patterns = {
      // The free ball: the game's yellow, with a seam and big spots that turn as it rolls.
      {"classic",
       [](float u, float v) -> Rgb {
         const Rgb yellow{255, 208, 52}, seam{240, 140, 30}, spot{255, 250, 235};
         if (std::abs(v - 0.5f) < 0.025f) return seam;
         // Each half of the ball has four spots, centred at v = 0.25 and 0.75, where cv is 1. The
         // extra 0.5 shifts the lower row by half a cell, so its spots sit between the upper ones.
         const float cu = u * 4 + (v > 0.5f ? 0.5f : 0), cv = v > 0.5f ? (v - 0.5f) * 4 : v * 4;
         const float du = cu - std::floor(cu) - 0.5f, dv = cv - 1.0f;
         return du * du + dv * dv * 0.35f < 0.06f ? spot : yellow;
       }},
      {"beach",
       [](float u, float v) -> Rgb {
         if (v < 0.1f || v > 0.9f) return {250, 250, 245};
         const Rgb gores[] = {{230, 57, 70},  {250, 250, 245}, {29, 122, 222},
                              {255, 200, 40}, {250, 250, 245}, {46, 184, 92}};
         return gores[static_cast<int>(u * 6) % 6];
       }},
      {"stripes",
       [](float, float v) -> Rgb {
         // Nine bands is an odd count, so both poles (bands 0 and 8) come out red.
         return static_cast<int>(v * 9) % 2 ? Rgb{250, 250, 250} : Rgb{220, 40, 60};
       }},
      {"dots",
       [](float u, float v) -> Rgb {
         float cu = u * 12, cv = v * 6;
         float du = cu - std::floor(cu) - 0.5f, dv = (cv - std::floor(cv) - 0.5f) * 2;
         const Rgb inks[] = {{255, 90, 120}, {70, 160, 255}, {255, 190, 40}};
         // Twelve columns is a multiple of three, so cell % 3 depends on the column alone and dots
         // in one column share an ink.
         int cell = static_cast<int>(std::floor(cu) + std::floor(cv) * 12);
         return du * du + dv * dv * 0.25f < 0.09f ? inks[cell % 3] : Rgb{255, 248, 235};
       }},
      {"sunset",
       [](float, float v) -> Rgb {
         return v < 0.5f ? Mix({255, 200, 60}, {255, 100, 110}, v * 2)
                         : Mix({255, 100, 110}, {110, 60, 170}, v * 2 - 1);
       }},
      {"planet",
       [](float u, float v) -> Rgb {
         float band = std::sin(v * 22 + 3 * AroundNoise(u, 8, v * 6, 1.5f));
         Rgb c = Mix({196, 140, 90}, {242, 220, 180}, band * 0.5f + 0.5f);
         // Doubling dv flattens the spot: it reaches about 0.063 either side in u but only 0.032
         // in v.
         float du = std::fabs(u - 0.3f), dv = (v - 0.62f) * 2;
         if (du * du + dv * dv < 0.004f) c = {200, 80, 50};  // the great storm
         return c;
       }},
      {"metal",
       [](float u, float v) -> Rgb {
         float streak = AroundNoise(u, 32, v * 2, 4.0f) * 0.08f;
         // The sine is 0 at the poles and 1 at the equator, so light climbs from about 0.55 to
         // 0.95 before the streaks; Shade caps any sum above 1.
         float light = 0.55f + 0.4f * std::pow(std::sin(v * kPi), 3.0f) + streak;
         return Shade({215, 220, 228}, light);
       }},
      {"candy",
       [](float u, float v) -> Rgb {
         // One turn of u adds 16 stripes, an even number, so the colours still alternate across
         // the join.
         return static_cast<int>(std::floor((u * 2 + v) * 8)) % 2 ? Rgb{255, 250, 250} : Rgb{255, 80, 150};
       }},
      {"checker",
       [](float u, float v) -> Rgb {
         return (static_cast<int>(u * 8) + static_cast<int>(v * 4)) % 2 ? Rgb{245, 245, 245}
                                                                        : Rgb{30, 30, 36};
       }},
      {"melon",
       [](float u, float v) -> Rgb {
         // The wobble depends on v alone and the wave repeats ten whole times, so the stripes
         // close up around the ball.
         float wave = std::sin((u * 10 + 0.08f * std::sin(v * 30)) * 2 * kPi);
         return wave > 0.35f ? Rgb{30, 110, 45} : Rgb{120, 200, 90};
       }},
      {"tennis",
       [](float u, float v) -> Rgb {
         // Two full waves per turn swing the seam between v = 0.22 and 0.78.
         float seam = 0.5f + 0.28f * std::sin(u * 4 * kPi);
         return std::fabs(v - seam) < 0.025f ? Rgb{250, 250, 250} : Rgb{205, 235, 60};
       }},
      {"moon",
       [](float u, float v) -> Rgb {
         float n = AroundNoise(u, 8, v * 5, 7.0f);
         Rgb c = Shade({205, 205, 210}, 0.82f + 0.15f * n);
         float cu = u * 7, cv = v * 4;
         float du = cu - std::floor(cu) - 0.5f, dv = cv - std::floor(cv) - 0.5f;
         // Darkens the already mottled c, so the noise still shows inside the craters.
         if (du * du + dv * dv < 0.05f) c = Shade(c, 0.72f);
         return c;
       }},
      {"rainbow", [](float u, float) { return Hue(u); }},
      {"galaxy",
       [](float u, float v) -> Rgb {
         float n = AroundNoise(u, 8, v * 3, 2.0f) * 0.5f + 0.5f;
         Rgb c = Mix({20, 10, 60}, {140, 40, 160}, n);
         if (AroundNoise(u, 64, v * 32, 9.0f) > 0.62f) c = {255, 255, 255};
         return c;
       }},
  };
  return patterns;
}

// d in [0, 1] from the centre to the edge, a in turns around it.
using HolePattern = std::function<Rgb(float d, float a)>;

const std::map<std::string, HolePattern>& Holes() {
  static const std::map<std::string, HolePattern> patterns = {
      {"rings",
       [](float d, float) -> Rgb {
         // Where d is clamped to 1 the band is 8, which is even, so the corners outside the circle
         // are yellow.
         return static_cast<int>(d * 8) % 2 ? Rgb{40, 40, 60} : Rgb{255, 210, 60};
       }},
      {"swirl",
       [](float d, float a) -> Rgb {
         // A full turn adds 8 arms, an even number, so the colours meet; the d term twists them by
         // one and a half turns from centre to edge.
         return static_cast<int>(std::floor((a + d * 1.5f) * 8)) % 2 ? Rgb{120, 60, 220} : Rgb{40, 200, 240};
       }},
      {"lava",
       [](float d, float a) -> Rgb {
         // Noise is sampled at the flat x, y position rather than at a, so there is no break where
         // a wraps from 1 to 0.
         float n = Noise(std::cos(a * 2 * kPi) * d * 6, std::sin(a * 2 * kPi) * d * 6, 3.0f) * 0.5f + 0.5f;
         return Mix({120, 10, 0}, {255, 170, 30}, n * (0.4f + 0.6f * d));
       }},
      {"ice",
       [](float d, float a) -> Rgb {
         float spoke = std::fabs(std::sin(a * 6 * kPi));
         return Mix({180, 235, 255}, {40, 120, 200}, d * 0.7f + spoke * 0.3f);
       }},
      {"neon",
       [](float d, float) -> Rgb {
         return Mix({10, 10, 20}, {255, 40, 200}, std::pow(d, 4.0f));
       }},
      {"stars",
       [](float d, float a) -> Rgb {
         // cos(5πa) is 1 at a = 0 and -1 at a = 1; the absolute value makes the ends agree and
         // gives five points, reaching from d = 0.55 out to 0.9.
         float star = std::fabs(std::cos(a * 5 * kPi));
         return d > 0.55f + 0.35f * star ? Rgb{255, 220, 60} : Rgb{30, 40, 110};
       }},
      {"candy_rim",
       [](float, float a) -> Rgb {
         return static_cast<int>(a * 16) % 2 ? Rgb{255, 255, 255} : Rgb{230, 40, 80};
       }},
      {"toxic",
       [](float d, float a) -> Rgb {
         float n = Noise(std::cos(a * 2 * kPi) * d * 4, std::sin(a * 2 * kPi) * d * 4, 5.0f);
         // Negative noise near the centre can push the weight below 0, and Mix clamps it to the
         // dark green.
         return Mix({20, 60, 10}, {160, 255, 60}, d * 0.8f + n * 0.3f);
       }},
  };
  return patterns;
}

template <class Map>
const typename Map::mapped_type& Find(const Map& map, const std::string& name) {
  // The reference returned points into the map, so it is valid only as long as the map; the two
  // tables here are function statics and outlive the drawing calls.
  auto it = map.find(name);
  if (it == map.end()) throw std::runtime_error("no pattern named '" + name + "'");
  return it->second;
}

template <class Map>
std::vector<std::string> Names(const Map& map) {
  std::vector<std::string> names;
  // std::map iterates in key order, so the names come out sorted, not in the order the patterns
  // are written.
  for (auto& [name, _] : map) names.push_back(name);
  return names;
}

}  // namespace

void Image::Set(int x, int y, Rgb c) {
  // There is no bounds check: x and y must lie inside the image and rgb must already hold width *
  // height * 3 bytes. The cast comes first so the offset is not computed in int.
  uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
  p[0] = c.r, p[1] = c.g, p[2] = c.b;
}

const std::vector<std::string>& BallPatterns() {
  static const auto names = Names(Balls());
  return names;
}
const std::vector<std::string>& HolePatterns() {
  static const auto names = Names(Holes());
  return names;
}

Image DrawBall(const std::string& pattern, int width, int height) {
  const BallPattern& draw = Find(Balls(), pattern);
  Image img{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
  // Sampling at pixel centres keeps u and v strictly between 0 and 1: at width 256, u runs from
  // about 0.002 to 0.998, so cell numbers such as v * 9 stay below their count.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) img.Set(x, y, draw((x + 0.5f) / width, (y + 0.5f) / height));
  return img;
}

Image DrawHole(const std::string& pattern, int size) {
  const HolePattern& draw = Find(Holes(), pattern);
  Image img{size, size, std::vector<uint8_t>(static_cast<size_t>(size) * size * 3)};
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float dx = (x + 0.5f) / size * 2 - 1, dy = (y + 0.5f) / size * 2 - 1;
      // Corner pixels lie up to about 1.41 from the centre; the clamp keeps d in the range
      // patterns expect and gives them the edge value.
      float d = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
      // atan2 spans -π to π, so a is 0.5 to the right of the centre, 0.75 straight below it, and
      // jumps between 1 and 0 on the left.
      float a = std::atan2(dy, dx) / (2 * kPi) + 0.5f;
      img.Set(x, y, draw(d, a));
    }
  return img;
}

}  // namespace skins
