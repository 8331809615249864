/*
 * Turns recorded runs into the line-based text format and back, and captures and restores the
 * stored settings a run depends on. WriteRecording prints the fields of each run in a fixed order,
 * and ParseRecording walks the lines with a small state: the open run, the sample lines still due
 * and whether the samples were announced. The two must change together, because a line the parser
 * does not recognise refuses the whole text. Number helpers accept a token only if it is consumed
 * entirely. AddFrame builds the run-length frame list that both directions carry.
 */
#include "game/recorder/recording_file.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/prefs/prefs.h"

namespace zarn {

namespace {

// Keys of the stored state that change how a level plays out.
constexpr const char* kRunSettingKeys[] = {
    "adaptive_speed",      "GAMEPLAY_TYPE", "CURRENT_HOLE_SKIN",      "CURRENT_BALL_SKIN",
    "CURRENT_PLAYER_SKIN", "SavedGemKey",   "FirstLaunchInterstitial"};

// Nine significant digits are enough to restore a float exactly and seventeen a double, so callers
// pass 9 or 17 by the type of the value: 0.02f prints as 0.0199999996.
std::string F(double v, int digits) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.*g", digits, v);
  return buf;
}

// Always returns at least one token, so t[0] exists even for an empty line. Two spaces in a row
// produce an empty token between them, which changes the token count the parser tests.
std::vector<std::string_view> Split(std::string_view line) {
  std::vector<std::string_view> out;
  size_t s = 0;
  for (;;) {
    size_t sp = line.find(' ', s);
    out.push_back(line.substr(s, sp == std::string_view::npos ? std::string_view::npos : sp - s));
    if (sp == std::string_view::npos) return out;
    s = sp + 1;
  }
}

// The copy gives strtoll the terminator a string_view lacks. Twenty characters fit the longest
// value, a sign and 19 digits. A leftover character or an overflow reported in errno rejects the
// token.
bool ToI64(std::string_view t, int64_t& out) {
  if (t.empty() || t.size() > 20) return false;
  std::string s(t);
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (*end || errno) return false;
  out = v;
  return true;
}
bool ToInt(std::string_view t, int& out) {
  int64_t v;
  if (!ToI64(t, v) || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int>(v);
  return true;
}
// The character filter keeps out forms strtod would accept, such as "nan", "inf" and hexadecimal
// floats. Overflow, as in 1e999, is caught through errno.
bool ToDouble(std::string_view t, double& out) {
  if (t.empty() || t.size() > 40) return false;
  for (char c : t)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
  std::string s(t);
  char* end = nullptr;
  errno = 0;
  out = std::strtod(s.c_str(), &end);
  return !*end && !errno;
}
// Demands the exact digit count and lower-case letters, which is what the writer prints; "9A" is
// no match for "9a".
bool ToHex(std::string_view t, uint64_t& out, size_t digits = 16) {
  if (t.size() != digits) return false;
  out = 0;
  for (char c : t) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return false;
    out = out << 4 | static_cast<uint64_t>(d);
  }
  return true;
}

}  // namespace

bool RecordedRun::operator==(const RecordedRun& o) const {
  if (input.Inputs.size() != o.input.Inputs.size()) return false;
  for (size_t i = 0; i < input.Inputs.size(); ++i)
    if (!(input.Inputs[i] == o.input.Inputs[i])) return false;
  return level == o.level && levelDigest == o.levelDigest && seed == o.seed && width == o.width &&
         height == o.height && fixedStep == o.fixedStep && settings == o.settings && frames == o.frames &&
         startStep == o.startStep && hashes == o.hashes && checks == o.checks;
}

// Only an exactly equal time extends the last entry, so no frame time is altered: three frames of
// 1/60 and one of 0.02 give (3, 1/60), (1, 0.02).
void RecordedRun::AddFrame(double dt) {
  if (!frames.empty() && frames.back().second == dt)
    ++frames.back().first;
  else
    frames.emplace_back(1, dt);
}

size_t RecordedRun::FrameCount() const {
  size_t n = 0;
  for (const auto& [count, dt] : frames) n += static_cast<size_t>(count);
  return n;
}

std::string WriteRecording(const Recording& r) {
  std::string out = "zarn-recording " + std::to_string(Recording::FormatVersion) + "\n";
  out += "game-version " + r.gameVersion + "\n";
  char hex[20];
  for (const RecordedRun& run : r.runs) {
    out += "run\nlevel " + std::to_string(run.level) + "\n";
    std::snprintf(hex, sizeof hex, "%016" PRIx64, run.levelDigest);
    out += std::string("level-digest ") + hex + "\n";
    out += "seed " + std::to_string(run.seed) + "\n";
    out += "screen " + std::to_string(run.width) + " " + std::to_string(run.height) + "\n";
    out += "fixed-step " + F(run.fixedStep, 9) + "\n";
    for (const RecordedSetting& s : run.settings)
      out += "setting " + s.key + " " + s.type + " " + s.value + "\n";
    for (const auto& [count, dt] : run.frames)
      out += "frames " + std::to_string(count) + " " + F(dt, 17) + "\n";
    out += "start-step " + std::to_string(run.startStep) + "\n";
    out += "samples " + std::to_string(run.input.Inputs.size()) + "\n";
    for (size_t i = 0; i < run.input.Inputs.size(); ++i) {
      const ZarnEditorInput& s = run.input.Inputs[i];
      const char* flags = s.IsMouseDown && s.IsMouse ? "dh" : s.IsMouseDown ? "d" : s.IsMouse ? "h" : "-";
      // A sample without a hash is written with zero, since the parser wants four tokens on each
      // sample line.
      std::snprintf(hex, sizeof hex, "%016" PRIx64, i < run.hashes.size() ? run.hashes[i] : 0);
      out += F(s.Mouse.x, 9) + " " + F(s.Mouse.y, 9) + " " + flags + " " + hex + "\n";
    }
    for (const RecordedRun::Check& c : run.checks) {
      std::snprintf(hex, sizeof hex, "%016" PRIx64, c.worldHash);
      out += "check " + std::to_string(c.index) + " " + hex;
      for (uint32_t b : c.bodies) {
        std::snprintf(hex, sizeof hex, " %08" PRIx32, b);
        out += hex;
      }
      out += "\n";
    }
    out += "end\n";
  }
  return out;
}

// Reads the two header lines, then dispatches on the first token of each line. The result is
// returned only after the last line has passed, so a caller never sees a partly read recording.
std::optional<Recording> ParseRecording(std::string_view text, std::string* error) {
  Recording r;
  int lineNo = 0;
  size_t pos = 0;
  auto fail = [&](const std::string& why) -> std::optional<Recording> {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
    return std::nullopt;
  };
  // Hands out views into the text without copying, so they live as long as the text does. A final
  // newline does not produce an extra empty line.
  auto nextLine = [&](std::string_view& line) {
    if (pos >= text.size()) return false;
    size_t nl = text.find('\n', pos);
    line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
    ++lineNo;
    return true;
  };
  // What a run asks of the replay: its frames' time, against the time its samples cover.
  auto runTooLong = [&](const RecordedRun& run) {
    double seconds = 0;
    for (const auto& [count, dt] : run.frames) seconds += count * dt;
    // With start step 52, 600 samples and a step of 0.02 s, the samples end at about 13.04 s, so
    // the frames may add up to about 613.04 s. Hashes stand for samples here because the parser
    // adds one of each per sample line.
    const double played =
        static_cast<double>(run.startStep + static_cast<int64_t>(run.hashes.size())) * run.fixedStep;
    return seconds > played + Recording::MaxSecondsAfterSamples;
  };
  if (text.size() > Recording::MaxFileBytes)
    return fail(std::to_string(text.size()) + " bytes, more than the " +
                std::to_string(Recording::MaxFileBytes) + " a recording may hold");
  std::string_view line;
  if (!nextLine(line)) return fail("empty file");
  {
    auto t = Split(line);
    int v = 0;
    if (t.size() != 2 || t[0] != "zarn-recording" || !ToInt(t[1], v)) return fail("not a gameplay recording");
    if (v != Recording::FormatVersion)
      return fail("recording format " + std::string(t[1]) + ", this game reads format " +
                  std::to_string(Recording::FormatVersion));
  }
  if (!nextLine(line) || line.rfind("game-version ", 0) != 0) return fail("expected game-version");
  r.gameVersion = std::string(line.substr(13));
  RecordedRun* run = nullptr;
  size_t samplesLeft = 0;
  bool haveSamples = false;
  while (nextLine(line)) {
    // One blank line at the very end is tolerated. If samples or an "end" are still due, the tests
    // after the loop refuse the text.
    if (line.empty() && pos >= text.size()) break;
    auto t = Split(line);
    // Sample lines carry no keyword, so they are taken by count before any keyword is looked at.
    if (samplesLeft > 0) {
      double x, y;
      uint64_t h;
      // Finger positions are floats: a number past a float's range is not a position.
      if (t.size() != 4 || !ToDouble(t[0], x) || !ToDouble(t[1], y) || !ToHex(t[3], h) ||
          !std::isfinite(static_cast<float>(x)) || !std::isfinite(static_cast<float>(y)))
        return fail("bad sample line");
      ZarnEditorInput s;
      s.Mouse = {static_cast<float>(x), static_cast<float>(y), 0};
      if (t[2] == "dh")
        s.IsMouseDown = s.IsMouse = true;
      else if (t[2] == "d")
        s.IsMouseDown = true;
      else if (t[2] == "h")
        s.IsMouse = true;
      else if (t[2] != "-")
        return fail("bad sample flags");
      run->input.Inputs.push_back(s);
      run->hashes.push_back(h);
      --samplesLeft;
      continue;
    }
    const std::string_view key = t[0];
    if (key == "run") {
      if (run) return fail("run without end");
      r.runs.emplace_back();
      // The pointer would dangle if the vector grew while a run was open. That cannot happen, as a
      // "run" line inside a run is refused above and "end" clears the pointer.
      run = &r.runs.back();
      haveSamples = false;
      continue;
    }
    if (!run) return fail("expected run");
    if (key == "end" && t.size() == 1) {
      if (!haveSamples) return fail("run without samples");
      if (runTooLong(*run))
        return fail("the run's frames go on more than " +
                    std::to_string(static_cast<int>(Recording::MaxSecondsAfterSamples)) +
                    " s past its last sample");
      run = nullptr;
      continue;
    }
    // Checks are accepted only once all samples are in, so the index can be tested against the
    // final count. Indices must rise strictly: with 200 samples, 0 then 100 passes, while a second
    // 100 or a 200 is refused.
    if (key == "check" && haveSamples && t.size() >= 3) {
      RecordedRun::Check c;
      uint64_t v = 0;
      if (!ToI64(t[1], c.index) || c.index < 0 || c.index >= static_cast<int64_t>(run->hashes.size()) ||
          (!run->checks.empty() && c.index <= run->checks.back().index) || !ToHex(t[2], c.worldHash))
        return fail("bad check line");
      for (size_t i = 3; i < t.size(); ++i) {
        if (!ToHex(t[i], v, 8)) return fail("bad check line");
        c.bodies.push_back(static_cast<uint32_t>(v));
      }
      run->checks.push_back(std::move(c));
      continue;
    }
    // After the samples only check lines and "end" may follow, so the keys below all belong before
    // them.
    if (haveSamples) return fail("expected end");
    int64_t i64 = 0;
    double d = 0;
    // These keys may come in any order. A value that fails its test falls through to the
    // "unexpected line" refusal at the bottom, so what a failed conversion left in the run is
    // discarded with it.
    if (key == "level" && t.size() == 2 && ToInt(t[1], run->level)) continue;
    if (key == "level-digest" && t.size() == 2 && ToHex(t[1], run->levelDigest)) continue;
    if (key == "seed" && t.size() == 2 && ToI64(t[1], i64) && i64 >= 0 && i64 <= UINT32_MAX) {
      run->seed = static_cast<uint32_t>(i64);
      continue;
    }
    if (key == "screen" && t.size() == 3 && ToInt(t[1], run->width) && ToInt(t[2], run->height) &&
        run->width > 0 && run->height > 0 && run->width <= 16384 && run->height <= 16384)
      continue;
    if (key == "fixed-step" && t.size() == 2 && ToDouble(t[1], d) && d > 0 && d <= 1) {
      run->fixedStep = static_cast<float>(d);
      continue;
    }
    if (key == "setting" && t.size() >= 4 && (t[2] == "i" || t[2] == "f" || t[2] == "s")) {
      // The value starts after three tokens and three spaces: for "setting GAMEPLAY_TYPE i 0" that
      // is 7 + 13 + 1 + 3 = 24. Cutting it from the line keeps spaces inside a text value, and an
      // empty value still counts as a fourth token.
      const size_t valueAt = t[0].size() + t[1].size() + t[2].size() + 3;
      const std::string_view value = line.substr(valueAt);
      // A carriage return at the end would read back as a CR LF line end: no value holds one.
      if (value.find('\r') != std::string_view::npos)
        return fail("a setting's value holds a carriage return");
      run->settings.push_back({std::string(t[1]), t[2][0], std::string(value)});
      continue;
    }
    int count = 0;
    if (key == "frames" && t.size() == 3 && ToInt(t[1], count) && count > 0 && ToDouble(t[2], d) && d > 0 &&
        d <= 1) {
      run->frames.emplace_back(count, d);
      continue;
    }
    if (key == "start-step" && t.size() == 2 && ToI64(t[1], run->startStep) && run->startStep >= 0 &&
        run->startStep <= Recording::MaxSamples)
      continue;
    // Tested ahead of the general case so that too large a count gets its own message.
    if (key == "samples" && t.size() == 2 && ToI64(t[1], i64) && i64 > Recording::MaxSamples)
      return fail(std::to_string(i64) + " samples, more than the " + std::to_string(Recording::MaxSamples) +
                  " a run may hold");
    if (key == "samples" && t.size() == 2 && ToI64(t[1], i64) && i64 >= 0) {
      // From here the next i64 lines are read as samples. A count of 0 is valid and still lets
      // "end" close the run.
      samplesLeft = static_cast<size_t>(i64);
      haveSamples = true;
      // A sample line takes at least 8 bytes: the count cannot reserve more than the file holds.
      run->input.Inputs.reserve(std::min(samplesLeft, (text.size() - pos) / 8));
      continue;
    }
    return fail("unexpected line '" + std::string(line.substr(0, 40)) + "'");
  }
  // Both tests are needed: the first names the more precise cause, the second catches a run whose
  // samples are complete but whose "end" is absent.
  if (samplesLeft > 0) return fail("the file ends inside the samples");
  if (run) return fail("the file ends inside a run");
  return r;
}

// The version is compared as exact text and comes first, so a foreign recording is reported as
// such even when it is empty.
std::string RecordingRefusal(const Recording& r, std::string_view gameVersion) {
  if (r.gameVersion != gameVersion)
    return "the recording was made by game version " + r.gameVersion + ", this is " +
           std::string(gameVersion);
  if (r.runs.empty()) return "the recording holds no runs";
  return {};
}

std::vector<RecordedSetting> CaptureRunSettings() {
  std::vector<RecordedSetting> out;
  for (const char* key : kRunSettingKeys) {
    // An unset key is left out rather than stored with a default; ApplyRunSettings reproduces its
    // absence by deleting.
    if (!Prefs::HasKey(key)) continue;
    // The store is typed: a read of the wrong type answers its default, so two defaults tell.
    if (Prefs::GetInt(key, 1) == Prefs::GetInt(key, 2)) {
      out.push_back({key, 'i', std::to_string(Prefs::GetInt(key))});
      continue;
    }
    // A stored float 1.25 answers the integer probe with 1 and 2, which differ, and this one with
    // 1.25 twice. Whatever fails both probes is taken as text.
    if (Prefs::GetFloat(key, 1) == Prefs::GetFloat(key, 2)) {
      out.push_back({key, 'f', F(Prefs::GetFloat(key), 9)});
      continue;
    }
    const std::string s = Prefs::GetString(key);
    // A line break would split the setting over two lines of the file, so such a value is skipped.
    if (s.find_first_of("\r\n") == std::string::npos) out.push_back({key, 's', s});
  }
  return out;
}

// Clears all run keys first, so a key that was unset at recording time does not keep its present
// value during the replay. The present values are lost, so a caller that wants them back must
// capture them beforehand.
void ApplyRunSettings(const std::vector<RecordedSetting>& settings) {
  for (const char* key : kRunSettingKeys) Prefs::DeleteKey(key);
  for (const RecordedSetting& s : settings) {
    if (s.type == 'i')
      Prefs::SetInt(s.key, std::atoi(s.value.c_str()));
    else if (s.type == 'f')
      Prefs::SetFloat(s.key, std::strtof(s.value.c_str(), nullptr));
    else
      Prefs::SetString(s.key, s.value);
  }
}

}  // namespace zarn
