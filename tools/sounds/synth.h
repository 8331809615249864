// The game's sounds, made from tones, noise and envelopes: every effect clip, the swallow pops, the
// fever loop and the music loop. Rendering is pure arithmetic with a fixed-seed generator, so the same
// build always makes the same samples. Mono, 44.1 kHz, floats in [-1, 1].
#pragma once

#include <string>
#include <vector>

namespace zarn::sounds {

constexpr int kRate = 44100;

struct ClipSpec {
  std::string name;  ///< file stem under assets/Resources/Audio
  float peak;        ///< the clip is normalised to this peak (linear full scale)
  bool loop;         ///< must join end to start without a step
};

/// Every clip the game ships, in a fixed order.
const std::vector<ClipSpec>& AllClips();
/// The samples of one clip (already normalised to its peak); empty for an unknown name.
std::vector<float> Render(const std::string& name);

/// Largest absolute sample.
float Peak(const std::vector<float>& pcm);
/// Step across the loop point (|last - first|) over the 99th-percentile step inside the clip; at most
/// about 1 when the loop is seamless, far above when it clicks.
float LoopJoinRatio(const std::vector<float>& pcm);

}  // namespace zarn::sounds
