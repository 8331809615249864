/*
 * Checks the text format of gameplay recordings by writing a sample, reading it back and comparing
 * both the runs and the text written again. Damaged copies of the same text must each be refused
 * with a message that names the cause. Whether a readable recording fits this game version is a
 * separate question, answered after parsing. The last test takes settings from the preferences,
 * which are shared by the whole process, and puts them back, so it resets them before and after.
 */
#include "game/recorder/recording_file.h"

#include <gtest/gtest.h>

#include "engine/prefs/prefs.h"

namespace zarn {
namespace {

// Values are chosen to be hard to keep in text: a negative level, a 64-bit digest with a leading
// zero, a seed above the signed 32-bit range, a setting with a space in it, and floats that need
// many digits.
Recording Sample() {
  Recording r;
  r.gameVersion = "1.0.0";
  RecordedRun run;
  run.level = -2;
  run.levelDigest = 0x0123456789abcdefull;
  run.seed = 4000000000u;
  run.width = 540;
  run.height = 960;
  run.fixedStep = 0.02f;
  run.settings = {
      {"adaptive_speed", 'f', "1.25"}, {"CURRENT_BALL_SKIN", 's', "two words"}, {"GAMEPLAY_TYPE", 'i', "2"}};
  // Equal frame times in a row are stored as one entry with a count, so these five calls become a
  // single "frames 5" line and the 0.1 frame gets its own. FrameCount still gives 6.
  for (int i = 0; i < 5; ++i) run.AddFrame(1.0 / 60);
  run.AddFrame(0.1);
  run.startStep = 15;
  run.input.Inputs = {
      {{270, 300.25f, 0}, true, true}, {{271.123456f, 299, 0}, false, true}, {{1, 2, 0}, false, false}};
  run.hashes = {1, 0xffffffffffffffffull, 42};
  // A check starts with the index of its sample, so with three samples 0 and 2 are in range. The
  // second has no values after its hash, which must also survive.
  run.checks = {{0, 7, {0xdeadbeef, 1, 0}}, {2, 0xffffffffffffffffull, {}}};
  r.runs = {run, run};
  // Only the level differs, so mixing up the two runs while reading would show in the comparisons.
  r.runs[1].level = 3;
  return r;
}

TEST(RecordingFile, ReadsBackBitForBit) {
  const Recording r = Sample();
  const std::string text = WriteRecording(r);
  std::string error;
  std::optional<Recording> back = ParseRecording(text, &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->gameVersion, "1.0.0");
  ASSERT_EQ(back->runs.size(), 2u);
  EXPECT_TRUE(back->runs[0] == r.runs[0]);
  EXPECT_TRUE(back->runs[1] == r.runs[1]);
  EXPECT_EQ(back->runs[0].FrameCount(), 6u);
  // An exact comparison on purpose: a rounded frame time would shift the replay a little more with
  // each frame.
  EXPECT_EQ(back->runs[0].frames[0].second, 1.0 / 60);
  EXPECT_EQ(WriteRecording(*back), text);

  // The same file with CR LF line ends reads the same.
  std::string crlf;
  for (char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  std::optional<Recording> fromCrlf = ParseRecording(crlf, &error);
  ASSERT_TRUE(fromCrlf) << error;
  EXPECT_EQ(WriteRecording(*fromCrlf), text);
}

TEST(RecordingFile, RefusesWhatItCannotReplayFaithfully) {
  const std::string good = WriteRecording(Sample());
  // Changes the first match only, so the damage lands in the first run. The searched text must
  // exist in the sample, or std::string::replace throws because find returned npos.
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  struct Row {
    std::string text;
    std::string error;
  };
  // Each row has one kind of damage. With "samples 4" the line after the third sample is read as a
  // fourth and fails. A count of 2147483647 frames at 1/60 s would last about 35.8 million
  // seconds, far beyond the 600 allowed. In "two words\r\r\n" one carriage return belongs to the
  // line end and the other stays in the value.
  const Row rows[] = {
      {"", "line 0: empty file"},
      {"hello\n", "line 1: not a gameplay recording"},
      {replace("zarn-recording 1", "zarn-recording 2"),
       "line 1: recording format 2, this game reads format 1"},
      {replace("samples 3", "samples 4"), "bad sample line"},
      {good.substr(0, good.size() - 4), "the file ends inside a run"},
      {good.substr(0, good.find("samples 3\n") + 10), "the file ends inside the samples"},
      {replace(" dh ", " x "), "bad sample flags"},
      {replace("270 ", "270.003E74 "), "bad sample line"},  // the fuzzer's: past a float's range
      {replace("seed 4000000000", "seed -1"), "line 6: unexpected line 'seed -1'"},
      {replace("screen 540 960", "screen 0 960"), "unexpected line 'screen 0 960'"},
      {replace("frames 5 ", "frames 0 "), "unexpected line 'frames 0"},
      {replace("start-step 15\nsamples 3", "start-step 15\nsamples 0\nend\nrun\nend"), "run without samples"},
      {replace("level -2", "level minus two"), "unexpected line"},
      {replace("check 2 ", "check 3 "), "bad check line"},  // past the last sample
      {replace("check 2 ", "check 0 "), "bad check line"},  // out of order
      {replace(" deadbeef", " deadbee"), "bad check line"},
      // Counts past what any play records: a small file must not ask for hours of replay or
      // gigabytes of memory.
      {replace("frames 5 ", "frames 2147483647 "),
       "the run's frames go on more than 600 s past its last sample"},
      {replace("samples 3", "samples 2000001"), "2000001 samples, more than the 2000000 a run may hold"},
      {replace("start-step 15", "start-step 9000000000"), "unexpected line 'start-step 9000000000'"},
      {good + std::string(Recording::MaxFileBytes, '\n'), "more than the 67108864 a recording may hold"},
      {replace("two words\n", "two words\r\r\n"),
       "a setting's value holds a carriage return"},  // the fuzzer's
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.error);
    std::string error;
    EXPECT_FALSE(ParseRecording(r.text, &error));
    // Looks for the text anywhere in the message, so a row can leave out the line number where it
    // does not matter.
    EXPECT_NE(error.find(r.error), std::string::npos) << error;
  }
  // A recording from another game version still parses. RecordingRefusal then gives the reason not
  // to play it, and an empty string means there is none.
  std::optional<Recording> old = ParseRecording(replace("game-version 1.0.0", "game-version 0.9.1"));
  ASSERT_TRUE(old);
  EXPECT_EQ(RecordingRefusal(*old, "1.0.0"), "the recording was made by game version 0.9.1, this is 1.0.0");
  EXPECT_EQ(RecordingRefusal(*ParseRecording(good), "1.0.0"), "");
}

TEST(RecordingFile, RunSettingsComeBackWithTheirTypes) {
  Prefs::ResetForTests();
  Prefs::SetFloat("adaptive_speed", 0.75f);
  Prefs::SetInt("GAMEPLAY_TYPE", 2);
  Prefs::SetString("CURRENT_HOLE_SKIN", "hole red");
  // Not one of the settings that belong to a run, so it must be missing from the capture below.
  Prefs::SetInt("Unrelated", 5);
  const std::vector<RecordedSetting> s = CaptureRunSettings();
  EXPECT_EQ(s, (std::vector<RecordedSetting>{{"adaptive_speed", 'f', "0.75"},
                                             {"GAMEPLAY_TYPE", 'i', "2"},
                                             {"CURRENT_HOLE_SKIN", 's', "hole red"}}));
  // Starts from empty preferences, so the values checked at the end can only come from the
  // captured list.
  Prefs::ResetForTests();
  Prefs::SetFloat("adaptive_speed", 3);  // replaced, and a key the run did not have goes
  // Absent from the capture, so applying must delete it; otherwise the replay would run with a
  // setting the recorded run did not have.
  Prefs::SetInt("CURRENT_BALL_SKIN", 1);
  ApplyRunSettings(s);
  EXPECT_FLOAT_EQ(Prefs::GetFloat("adaptive_speed"), 0.75f);
  EXPECT_EQ(Prefs::GetInt("GAMEPLAY_TYPE"), 2);
  EXPECT_EQ(Prefs::GetString("CURRENT_HOLE_SKIN"), "hole red");
  EXPECT_FALSE(Prefs::HasKey("CURRENT_BALL_SKIN"));
  Prefs::ResetForTests();
}

}  // namespace
}  // namespace zarn
