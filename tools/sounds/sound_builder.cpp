// Writes every synthesised clip as OGG Vorbis into a folder, or checks (--check) that the folder's
// files are what the synthesiser makes: Vorbis is lossy and its bytes depend on the libvorbis
// release, so the check decodes each committed file and compares its samples with a fresh render
// (same length, signal-to-error ratio, peak within its headroom, loops joining without a step).
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "synth.h"

namespace fs = std::filesystem;
using namespace zarn::sounds;

namespace {

constexpr float kQuality = 0.5f;
constexpr int kSerial = 0x5A41524E;  // fixed stream serial: the same input makes the same file

bool WriteOgg(const fs::path& path, const std::vector<float>& pcm) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, 1, kRate, kQuality) != 0) return false;
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "ENCODER", "zarn sound_builder");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, kSerial);
  std::ofstream out(path, std::ios::binary);
  auto flush = [&](bool force) {
    ogg_page og;
    while (force ? ogg_stream_flush(&os, &og) : ogg_stream_pageout(&os, &og)) {
      out.write(reinterpret_cast<const char*>(og.header), og.header_len);
      out.write(reinterpret_cast<const char*>(og.body), og.body_len);
    }
  };
  ogg_packet h, hc, hk;
  vorbis_analysis_headerout(&vd, &vc, &h, &hc, &hk);
  ogg_stream_packetin(&os, &h);
  ogg_stream_packetin(&os, &hc);
  ogg_stream_packetin(&os, &hk);
  flush(true);
  const size_t kChunk = 1024;
  for (size_t at = 0;; at += kChunk) {
    const size_t n = std::min(kChunk, pcm.size() - std::min(at, pcm.size()));
    if (n) {
      float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      std::memcpy(buf[0], pcm.data() + at, n * sizeof(float));
    }
    vorbis_analysis_wrote(&vd, static_cast<int>(n));  // 0 marks the end
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        flush(false);
      }
    }
    if (!n) break;
  }
  flush(true);
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return static_cast<bool>(out);
}

bool ReadOgg(const fs::path& path, std::vector<float>& pcm, int& rate) {
  OggVorbis_File vf;
  if (ov_fopen(path.string().c_str(), &vf) != 0) return false;
  vorbis_info* vi = ov_info(&vf, -1);
  rate = vi->rate;
  pcm.clear();
  int section = 0;
  for (;;) {
    float** data = nullptr;
    long n = ov_read_float(&vf, &data, 4096, &section);
    if (n <= 0) break;
    for (long i = 0; i < n; ++i) pcm.push_back(data[0][i]);
  }
  ov_clear(&vf);
  return true;
}

double SignalToErrorDb(const std::vector<float>& ref, const std::vector<float>& got) {
  double sig = 0, err = 0;
  for (size_t i = 0; i < ref.size(); ++i) {
    sig += double(ref[i]) * ref[i];
    double d = double(ref[i]) - got[i];
    err += d * d;
  }
  return 10 * std::log10(sig / std::max(err, 1e-20));
}

// The committed file must decode to the rendered clip within this much error. Vorbis at this
// quality keeps every clip above 18 dB (tonal ones near 30); noisy parts lose most (noise is coded by its
// envelope, not its waveform), which a change of clip still breaks by far.
constexpr double kMinSignalToErrorDb = 15;

// The loudest moment the game can make: any one effect, two pops (the manager drops pops closer
// than 0.05 s, and a pop lasts 0.09 s), the fever loop and the music, at the game scene's source
// volumes (effects 0.7, music 0.55; pops at most 1.0 of the effects volume). It must not clip.
constexpr float kEffectsVolume = 0.7f, kMusicVolume = 0.55f;

int CheckMix(const fs::path& dir) {
  auto load = [&](const std::string& name) {
    std::vector<float> pcm;
    int rate = 0;
    ReadOgg(dir / (name + ".ogg"), pcm, rate);
    return pcm;
  };
  const std::vector<float> pop = load("Pop2"), fever = load("FeverLoop"), music = load("Music");
  if (pop.empty() || fever.empty() || music.empty()) return 1;
  const size_t popGap = static_cast<size_t>(0.05 * kRate);
  float worst = 0;
  std::string loudest;
  for (const ClipSpec& spec : AllClips()) {
    if (spec.loop || spec.name.rfind("Pop", 0) == 0) continue;
    const std::vector<float> effect = load(spec.name);
    // Every alignment of the loops against the effect would be slow; the loops' own peaks are
    // taken wherever they fall, the effect and pops sample by sample.
    for (size_t i = 0; i < effect.size(); ++i) {
      float v = effect[i];
      if (i < pop.size()) v += pop[i];
      if (i >= popGap && i - popGap < pop.size()) v += pop[i - popGap];
      const float sum = std::fabs(v) * kEffectsVolume;
      if (sum > worst) {
        worst = sum;
        loudest = spec.name;
      }
    }
  }
  worst += Peak(fever) * kEffectsVolume + Peak(music) * kMusicVolume;
  std::printf("loudest mix     %s + 2 pops + fever loop + music: peak %.3f (%.1f dBFS)\n", loudest.c_str(),
              double(worst), 20 * std::log10(double(worst)));
  if (worst < 1) return 0;
  std::cerr << "the loudest mix reaches " << worst << " of full scale and would clip\n";
  return 1;
}

int Check(const fs::path& dir) {
  int failures = 0;
  for (const ClipSpec& spec : AllClips()) {
    const fs::path file = dir / (spec.name + ".ogg");
    std::vector<float> want = Render(spec.name), got;
    int rate = 0;
    if (!ReadOgg(file, got, rate)) {
      std::cerr << file.string() << ": missing or not OGG Vorbis; run the sounds target\n";
      ++failures;
      continue;
    }
    std::string why;
    if (rate != kRate)
      why = "rate " + std::to_string(rate);
    else if (got.size() != want.size())
      why = std::to_string(got.size()) + " frames, the synthesiser makes " + std::to_string(want.size());
    double snr = why.empty() ? SignalToErrorDb(want, got) : 0;
    if (why.empty() && snr < kMinSignalToErrorDb)
      why = "differs from the synthesiser (" + std::to_string(snr) + " dB)";
    float peak = Peak(got);
    if (why.empty() && peak > spec.peak * 1.12f)  // Vorbis overshoot of a few percent is allowed
      why = "peak " + std::to_string(peak) + " above its headroom " + std::to_string(spec.peak);
    float join = LoopJoinRatio(got);
    if (why.empty() && spec.loop && join > 1.5f)
      why = "loop joins with a step (" + std::to_string(join) + ")";
    std::printf("%-12s %7.3f s  peak %6.1f dBFS  error %5.1f dB%s\n", spec.name.c_str(),
                double(got.size()) / kRate, 20 * std::log10(std::max(peak, 1e-9f)), snr,
                spec.loop ? ("  loop join " + std::to_string(join)).c_str() : "");
    if (!why.empty()) {
      std::cerr << file.string() << ": " << why << "; run the sounds target\n";
      ++failures;
    }
  }
  failures += CheckMix(dir);
  return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc == 3 && std::string(argv[1]) == "--check";
  if (argc != 2 && !check) {
    std::cerr << "usage: sound_builder [--check] AUDIO_FOLDER\n";
    return 2;
  }
  const fs::path dir = argv[argc - 1];
  if (check) return Check(dir);
  fs::create_directories(dir);
  for (const ClipSpec& spec : AllClips())
    if (!WriteOgg(dir / (spec.name + ".ogg"), Render(spec.name))) {
      std::cerr << "cannot write " << spec.name << "\n";
      return 1;
    }
  return 0;
}
