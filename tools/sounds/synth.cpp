#include "synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>

namespace zarn::sounds {
namespace {

constexpr float kPi = 3.14159265358979f;

float Midi(float note) { return 440.0f * std::pow(2.0f, (note - 69) / 12); }

// xorshift32: the same noise on every machine and compiler.
class Rng {
 public:
  explicit Rng(uint32_t seed) : _s(seed ? seed : 1) {}
  float Next() {  // [-1, 1)
    _s ^= _s << 13;
    _s ^= _s >> 17;
    _s ^= _s << 5;
    return static_cast<float>(_s) / 2147483648.0f - 1.0f;
  }

 private:
  uint32_t _s;
};

enum class Wave { Sine, Triangle, Soft };  // Soft: a square built from three odd harmonics

float Osc(Wave w, float phase) {  // phase in cycles
  float p = phase - std::floor(phase);
  switch (w) {
    case Wave::Sine:
      return std::sin(2 * kPi * p);
    case Wave::Triangle:
      return p < 0.5f ? 4 * p - 1 : 3 - 4 * p;
    case Wave::Soft:
      return (std::sin(2 * kPi * p) + std::sin(6 * kPi * p) / 3 + std::sin(10 * kPi * p) / 5) * 0.8f;
  }
  return 0;
}

// A sample buffer; loops wrap writes past the end to the start so a note ringing over the loop
// point continues seamlessly in the next pass.
struct Buffer {
  std::vector<float> s;
  bool wrap = false;
  explicit Buffer(double seconds, bool loop = false)
      : s(static_cast<size_t>(seconds * kRate + 0.5)), wrap(loop) {}
  explicit Buffer(size_t frames, bool loop) : s(frames), wrap(loop) {}
  void Add(long i, float v) {
    const long n = static_cast<long>(s.size());
    if (wrap)
      s[static_cast<size_t>(((i % n) + n) % n)] += v;
    else if (i >= 0 && i < n)
      s[static_cast<size_t>(i)] += v;
  }
};

// Attack, then an exponential decay, then a short release to exactly zero at the note's end.
float Envelope(float t, float dur, float attack, float decay) {
  if (t < 0 || t >= dur) return 0;
  float a = attack > 0 ? std::min(1.0f, t / attack) : 1.0f;
  float d = decay > 0 ? std::exp(-(t - std::min(t, attack)) / decay) : 1.0f;
  constexpr float kRelease = 0.012f;
  float r = std::min(1.0f, (dur - t) / kRelease);
  return a * d * r;
}

struct Note {
  float start = 0, dur = 0.2f;
  float f0 = 440, f1 = 0;  // glide from f0 to f1 (0: no glide), exponentially
  Wave wave = Wave::Sine;
  float amp = 0.5f, attack = 0.004f, decay = 0.1f;
  float vibrato = 0;  // cents of a 6 Hz vibrato
};

void Tone(Buffer& b, const Note& n) {
  const long first = static_cast<long>(n.start * kRate);
  const long count = static_cast<long>(n.dur * kRate);
  double phase = 0;
  for (long i = 0; i < count; ++i) {
    float t = static_cast<float>(i) / kRate;
    float f = n.f1 > 0 ? n.f0 * std::pow(n.f1 / n.f0, t / n.dur) : n.f0;
    if (n.vibrato > 0) f *= std::pow(2.0f, n.vibrato / 1200 * std::sin(2 * kPi * 6 * t));
    phase += f / kRate;
    b.Add(first + i, n.amp * Envelope(t, n.dur, n.attack, n.decay) * Osc(n.wave, static_cast<float>(phase)));
  }
}

// Noise through a one-pole low-pass (`tone` 0..1: darker..brighter), optionally high-passed.
void Noise(Buffer& b, Rng& rng, float start, float dur, float amp, float tone, float attack, float decay,
           bool highPass = false) {
  const long first = static_cast<long>(start * kRate);
  const long count = static_cast<long>(dur * kRate);
  float lp = 0;
  for (long i = 0; i < count; ++i) {
    float t = static_cast<float>(i) / kRate;
    float x = rng.Next();
    lp += tone * (x - lp);
    float v = highPass ? x - lp : lp;
    b.Add(first + i, amp * Envelope(t, dur, attack, decay) * v);
  }
}

void Normalise(std::vector<float>& s, float peak, bool fadeEdges) {
  if (fadeEdges) {  // 2 ms in and out, so a one-shot never starts or stops on a step
    const size_t f = std::min<size_t>(88, s.size() / 2);
    for (size_t i = 0; i < f; ++i) {
      float g = static_cast<float>(i) / f;
      s[i] *= g;
      s[s.size() - 1 - i] *= g;
    }
  }
  float p = Peak(s);
  if (p > 0)
    for (float& v : s) v *= peak / p;
}

// --- effects ---------------------------------------------------------------------------------

Buffer Arpeggio(const std::vector<float>& notes, float step, float dur, Wave w, float decay) {
  Buffer b(step * (notes.size() - 1) + dur + 0.02);
  for (size_t i = 0; i < notes.size(); ++i)
    Tone(b, {.start = step * i, .dur = dur, .f0 = Midi(notes[i]), .wave = w, .amp = 0.5f, .decay = decay});
  return b;
}

Buffer CocukWin() { return Arpeggio({72, 76, 79, 84}, 0.09f, 0.35f, Wave::Triangle, 0.15f); }
Buffer CocukLose() { return Arpeggio({67, 63, 60}, 0.16f, 0.4f, Wave::Triangle, 0.2f); }

Buffer BallWin() {
  Buffer b = Arpeggio({72, 76, 79, 84, 88}, 0.075f, 0.5f, Wave::Soft, 0.18f);
  for (int i = 0; i < 3; ++i)
    Tone(b, {.start = 0.32f + 0.04f * i, .dur = 0.45f, .f0 = Midi(96 + 3 * i), .amp = 0.12f, .decay = 0.12f});
  return b;
}

Buffer BallLose() {
  Buffer b(0.7);
  Rng rng(5);
  Tone(b,
       {.start = 0, .dur = 0.6f, .f0 = 220, .f1 = 55, .wave = Wave::Triangle, .amp = 0.6f, .decay = 0.25f});
  Tone(b, {.start = 0, .dur = 0.3f, .f0 = 90, .f1 = 40, .amp = 0.7f, .attack = 0.002f, .decay = 0.08f});
  Noise(b, rng, 0, 0.4f, 0.35f, 0.08f, 0.002f, 0.1f);
  return b;
}

Buffer BitDestroy() {
  Buffer b(0.08);
  Rng rng(2);
  Tone(b, {.start = 0, .dur = 0.07f, .f0 = 1400, .f1 = 700, .amp = 0.5f, .attack = 0.001f, .decay = 0.02f});
  Noise(b, rng, 0, 0.04f, 0.2f, 0.5f, 0.001f, 0.01f, true);
  return b;
}

Buffer GemDestroy() {
  Buffer b(0.4);
  Tone(b, {.start = 0, .dur = 0.35f, .f0 = Midi(88), .amp = 0.5f, .attack = 0.002f, .decay = 0.1f});
  Tone(b, {.start = 0.05f, .dur = 0.33f, .f0 = Midi(95), .amp = 0.35f, .attack = 0.002f, .decay = 0.09f});
  return b;
}

Buffer LevelStart() {
  Buffer b(0.45);
  Rng rng(9);
  Noise(b, rng, 0, 0.35f, 0.25f, 0.15f, 0.2f, 0, false);
  Tone(b,
       {.start = 0.05f, .dur = 0.18f, .f0 = Midi(79), .wave = Wave::Triangle, .amp = 0.45f, .decay = 0.08f});
  Tone(b,
       {.start = 0.17f, .dur = 0.26f, .f0 = Midi(86), .wave = Wave::Triangle, .amp = 0.45f, .decay = 0.1f});
  return b;
}

Buffer RewardPopup() {
  Buffer b = Arpeggio({79, 84, 88, 91}, 0.06f, 0.45f, Wave::Sine, 0.16f);
  Tone(b, {.start = 0.18f, .dur = 0.4f, .f0 = Midi(103), .amp = 0.1f, .decay = 0.1f});
  return b;
}

Buffer EnterFever() {
  Buffer b(0.65);
  Rng rng(6);
  Tone(b, {.start = 0,
           .dur = 0.6f,
           .f0 = 200,
           .f1 = 1600,
           .wave = Wave::Soft,
           .amp = 0.4f,
           .attack = 0.05f,
           .decay = 0.5f,
           .vibrato = 30});
  Noise(b, rng, 0, 0.6f, 0.15f, 0.3f, 0.4f, 0.1f, true);
  return b;
}

Buffer ExitFever() {
  Buffer b(0.55);
  Tone(b, {.start = 0,
           .dur = 0.5f,
           .f0 = 1200,
           .f1 = 180,
           .wave = Wave::Soft,
           .amp = 0.4f,
           .attack = 0.01f,
           .decay = 0.25f});
  return b;
}

Buffer ButtonClick() {
  Buffer b(0.045);
  Rng rng(8);
  Tone(b,
       {.start = 0, .dur = 0.04f, .f0 = 2200, .f1 = 1500, .amp = 0.4f, .attack = 0.0005f, .decay = 0.008f});
  Noise(b, rng, 0, 0.015f, 0.25f, 0.6f, 0.0005f, 0.004f, true);
  return b;
}

// A water-drop pop: a sine whose pitch jumps up as it dies away. Higher for small objects.
Buffer Pop(float hz) {
  Buffer b(0.09);
  Tone(
      b,
      {.start = 0, .dur = 0.085f, .f0 = hz, .f1 = hz * 2.2f, .amp = 0.6f, .attack = 0.002f, .decay = 0.025f});
  return b;
}

// --- loops -----------------------------------------------------------------------------------

// Chords of a I-vi-IV-V cycle in C, as MIDI notes (root, third, fifth).
const float kChords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};

Buffer Music() {
  constexpr int kBeat = 25200;  // 105 bpm at 44.1 kHz: an exact number of frames per beat
  constexpr int kBars = 8;
  constexpr float beat = static_cast<float>(kBeat) / kRate;
  Buffer b(static_cast<size_t>(kBeat) * 4 * kBars, true);
  Rng rng(1);
  for (int bar = 0; bar < kBars; ++bar) {
    const float* chord = kChords[bar % 4];
    const float t0 = bar * 4 * beat;
    // Pad: the chord held over the bar, slow in and out, ringing into the next bar.
    for (int k = 0; k < 3; ++k)
      Tone(b, {.start = t0,
               .dur = 4.3f * beat,
               .f0 = Midi(chord[k]),
               .amp = 0.08f,
               .attack = 0.4f,
               .decay = 3.0f,
               .vibrato = 6});
    // Bass on beats 1 and 3, a fifth on 4 of even bars.
    for (int q : {0, 2})
      Tone(b, {.start = t0 + q * beat,
               .dur = 1.6f * beat,
               .f0 = Midi(chord[0] - 24),
               .wave = Wave::Triangle,
               .amp = 0.34f,
               .attack = 0.01f,
               .decay = 0.5f});
    if (bar % 2)
      Tone(b, {.start = t0 + 3.5f * beat,
               .dur = 0.45f * beat,
               .f0 = Midi(chord[2] - 24),
               .wave = Wave::Triangle,
               .amp = 0.28f,
               .attack = 0.01f,
               .decay = 0.2f});
    // Pluck arpeggio in eighths, up and down the chord; the second half of the loop an octave up.
    const int order[8] = {0, 1, 2, 1, 0, 2, 1, 2};
    for (int e = 0; e < 8; ++e) {
      float note = chord[order[e]] + 12 + (bar >= 4 && e % 4 == 3 ? 12 : 0);
      Tone(b, {.start = t0 + e * 0.5f * beat,
               .dur = 0.45f * beat,
               .f0 = Midi(note),
               .wave = Wave::Soft,
               .amp = 0.1f,
               .attack = 0.003f,
               .decay = 0.09f});
    }
    // Soft kick on 1 and 3, hat on the off-beats.
    for (int q : {0, 2})
      Tone(b, {.start = t0 + q * beat,
               .dur = 0.18f,
               .f0 = 110,
               .f1 = 45,
               .amp = 0.3f,
               .attack = 0.002f,
               .decay = 0.06f});
    for (int q = 0; q < 4; ++q)
      Noise(b, rng, t0 + (q + 0.5f) * beat, 0.05f, 0.06f, 0.7f, 0.001f, 0.012f, true);
  }
  return b;
}

Buffer FeverLoop() {
  constexpr int kBeat = 18900;  // 140 bpm
  constexpr float beat = static_cast<float>(kBeat) / kRate;
  Buffer b(static_cast<size_t>(kBeat) * 8, true);
  const float notes[2][4] = {{69, 72, 76, 81}, {65, 69, 72, 77}};
  for (int half = 0; half < 2; ++half)
    for (int s = 0; s < 16; ++s) {
      float t = (half * 4 + s * 0.25f) * beat;
      Tone(b, {.start = t,
               .dur = 0.24f * beat,
               .f0 = Midi(notes[half][s % 4] + (s >= 8 ? 12 : 0)),
               .wave = Wave::Soft,
               .amp = 0.22f,
               .attack = 0.002f,
               .decay = 0.05f});
    }
  for (int q = 0; q < 8; ++q)
    Tone(b, {.start = q * beat,
             .dur = 0.5f * beat,
             .f0 = Midi(q < 4 ? 45 : 41),
             .wave = Wave::Triangle,
             .amp = 0.3f,
             .attack = 0.005f,
             .decay = 0.12f});
  return b;
}

struct Entry {
  ClipSpec spec;
  std::function<Buffer()> make;
};

// Peaks leave headroom for the mix: one effect (-6 dBFS), two overlapping pops (-12 dBFS), the
// fever loop (-14 dBFS) and the music (-12 dBFS) at the scene's source volumes stay under full
// scale together (the builder's check mixes them to prove it).
const std::vector<Entry>& Entries() {
  static const std::vector<Entry> kEntries = {
      {{"CocukWin", 0.5f, false}, CocukWin},
      {{"CocukLose", 0.5f, false}, CocukLose},
      {{"BallWin", 0.5f, false}, BallWin},
      {{"BallLose", 0.5f, false}, BallLose},
      {{"BitDestroy", 0.35f, false}, BitDestroy},
      {{"GemDestroy", 0.4f, false}, GemDestroy},
      {{"LevelStart", 0.45f, false}, LevelStart},
      {{"RewardPopup", 0.5f, false}, RewardPopup},
      {{"EnterFever", 0.5f, false}, EnterFever},
      {{"ExitFever", 0.45f, false}, ExitFever},
      {{"ButtonClick", 0.35f, false}, ButtonClick},
      {{"Pop0", 0.25f, false}, [] { return Pop(880); }},
      {{"Pop1", 0.25f, false}, [] { return Pop(620); }},
      {{"Pop2", 0.25f, false}, [] { return Pop(430); }},
      {{"FeverLoop", 0.2f, true}, FeverLoop},
      {{"Music", 0.25f, true}, Music},
  };
  return kEntries;
}

}  // namespace

const std::vector<ClipSpec>& AllClips() {
  static const std::vector<ClipSpec> kSpecs = [] {
    std::vector<ClipSpec> out;
    for (const Entry& e : Entries()) out.push_back(e.spec);
    return out;
  }();
  return kSpecs;
}

std::vector<float> Render(const std::string& name) {
  for (const Entry& e : Entries())
    if (e.spec.name == name) {
      std::vector<float> s = e.make().s;
      Normalise(s, e.spec.peak, !e.spec.loop);
      return s;
    }
  return {};
}

float Peak(const std::vector<float>& pcm) {
  float p = 0;
  for (float v : pcm) p = std::max(p, std::fabs(v));
  return p;
}

float LoopJoinRatio(const std::vector<float>& pcm) {
  if (pcm.size() < 3) return 0;
  std::vector<float> steps;
  steps.reserve(pcm.size());
  for (size_t i = 1; i < pcm.size(); ++i) steps.push_back(std::fabs(pcm[i] - pcm[i - 1]));
  const size_t at = steps.size() * 99 / 100;
  std::nth_element(steps.begin(), steps.begin() + at, steps.end());
  return std::fabs(pcm.front() - pcm.back()) / std::max(steps[at], 1e-6f);
}

}  // namespace zarn::sounds
