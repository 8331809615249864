/*
 * Checks JSON handling in two layers: parsing turns text into a Json document under nesting and
 * byte limits, and the mapper moves values between such a document and the fields of C++ records.
 * Failures come back as a false or empty result, with a message that starts with the source label
 * the caller passed in. A LogCapture has to be alive before the call whose lines it should hold,
 * so the tests create one just ahead of each parse they inspect. Targets of partial or failing
 * reads get a preset value first, which tells an untouched field from one that was reset.
 */
#include "engine/assets/json.h"

#include <gtest/gtest.h>

#include "engine/assets/template.h"
#include "engine/log/log.h"
#include "support/asset_test_components.h"

namespace zarn::assets_test {
namespace {

TEST(AssetsJson, ParseFailuresNameTheSourceAndNeverThrow) {
  // Covers text cut off after a bracket, after a comma and inside a literal, a member without a
  // value, and empty input, which counts as a failure and not as a null document.
  for (const char* text : {"{", "[1,", "nul", "{\"a\": }", ""}) {
    LogCapture log;
    Json out;
    std::string error;
    EXPECT_FALSE(ParseJson(text, "Remote/ab", out, &error)) << text;
    EXPECT_TRUE(log.Contains("[Json] Remote/ab: ")) << log.Text();
    EXPECT_NE(error.find("Remote/ab"), std::string::npos);
    // Runs after the log check, so the line found above can only come from ParseJson.
    EXPECT_FALSE(TryParseJson(text, "Remote/ab").has_value());
  }
  Json ok;
  EXPECT_TRUE(ParseJson("// comments are allowed\n[1, 2]", "x", ok));
  EXPECT_EQ(ok.size(), 2u);
}

// Every file the game reads parses here: a document nested past the limit (200k levels overflowed
// the stack of the recursive readers after the parse) or larger than it is refused, naming the file.
TEST(AssetsJson, DocumentsPastTheDepthOrSizeLimitAreRefusedNamingTheSource) {
  // nest(2, "[", "]") gives "[[1]]": the number in the middle opens no level, so depth is the
  // exact container count when open holds one bracket.
  auto nest = [](int depth, std::string_view open, std::string_view close) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    s += "1";
    for (int i = 0; i < depth; ++i) s += close;
    return s;
  };
  // A thousand brackets is well past the default depth of 256, so a scan that counted them inside
  // strings or comments would refuse text that must parse.
  const std::string brackets(1000, '[');
  struct Case {
    std::string text;
    JsonLimits limits;
    const char* refusal;  // nullptr: parses
  };
  // The first two rows sit on both sides of the limit: 256 levels pass and 257 do not. The string
  // row puts an escaped quote between its bracket runs, so taking that quote for the end of the
  // string would count the second run. The size row is 200 spaces plus two brackets, 202 bytes
  // against a limit of 100.
  for (const Case& c : {
           Case{nest(256, "[", "]"), {}, nullptr},
           Case{nest(257, "[", "]"), {}, "nested deeper than 256 levels"},
           Case{nest(200000, "{\"a\":", "}"), {}, "nested deeper than 256 levels"},
           Case{nest(300000, "[", "]"), {}, "nested deeper than 256 levels"},
           Case{"[\"" + brackets + "\\\"" + brackets + "\"]", {}, nullptr},
           Case{"// " + brackets + "\n/* " + brackets + " */ [1]", {}, nullptr},
           Case{nest(5, "[", "]"), {1000, 4}, "nested deeper than 4 levels"},
           Case{"[" + std::string(200, ' ') + "]", {100, 256}, "too large (202 bytes, at most 100)"},
       }) {
    SCOPED_TRACE(c.text.substr(0, 30));
    LogCapture log;
    Json out;
    std::string error;
    EXPECT_EQ(ParseJson(c.text, "Scenes/Deep.json", out, &error, c.limits), c.refusal == nullptr) << error;
    if (c.refusal) {
      EXPECT_EQ(error, std::string("Scenes/Deep.json: ") + c.refusal);
    }
  }
  LogCapture log;
  // Each repeated piece opens an object and an array, so a template uses up two levels of the
  // limit per generation of children.
  EXPECT_EQ(Template::Parse(nest(300000, "{\"children\":[", "]}"), "Templates/Deep.json", "Deep"), nullptr);
  EXPECT_TRUE(log.Contains("[Json] Templates/Deep.json: nested deeper than 256 levels")) << log.Text();
}

TEST(AssetsJson, MapperKeepsDefaultsForMissingMembersAndIgnoresUnknownOnes) {
  Catalogue c;
  c.Main.Label = "kept";
  LogCapture log;
  ASSERT_TRUE(
      FromJson(std::string(R"({"Entries": [{"Count": 3}, {"Label": "b", "Values": [1, 2]}], "Other": 1})"), c,
               "LevelJson/Catalogue"));
  // The mapper passes over the unknown member "Other" without a log line, while templates and
  // scenes report unknown fields.
  EXPECT_EQ(log.Text(), "");
  ASSERT_EQ(c.Entries.size(), 2u);
  EXPECT_EQ(c.Entries[0].Count, 3);
  EXPECT_EQ(c.Entries[0].Label, "none");  // an element's missing member keeps the record default
  EXPECT_FLOAT_EQ(c.Entries[0].Weight, 1);
  EXPECT_EQ(c.Entries[1].Values, (std::vector<int>{1, 2}));
  EXPECT_EQ(c.Main.Label, "kept");
  EXPECT_TRUE(c.Enabled);
}

TEST(AssetsJson, MapperReportsWrongTypesWithSourceAndPointer) {
  struct Case {
    const char* json;
    const char* message;
  };
  // Array positions in a pointer count from zero, so /Entries/1/Values/1 is the second value of
  // the second entry. 2.5 is refused and not rounded. 4000000000 is a whole number but above
  // 2147483647, so it gets the range message instead of the type message.
  const Case cases[] = {
      {R"({"Enabled": 1})", "Cat: /Enabled: expected true or false"},
      {R"({"Main": {"Count": "three"}})", "Cat: /Main/Count: expected an integer"},
      {R"({"Main": {"Count": 2.5}})", "Cat: /Main/Count: expected an integer"},
      {R"({"Main": {"Count": 4000000000}})", "Cat: /Main/Count: integer out of range"},
      {R"({"Main": {"Weight": "heavy"}})", "Cat: /Main/Weight: expected a number"},
      {R"({"Main": {"Label": 5}})", "Cat: /Main/Label: expected a string"},
      {R"({"Main": {"Offset": [1, 2]}})", "Cat: /Main/Offset: expected an array of 3 numbers"},
      {R"({"Entries": [{}, {"Values": [1, "x"]}]})", "Cat: /Entries/1/Values/1: expected an integer"},
      {R"({"Entries": {"Count": 1}})", "Cat: /Entries: expected an array"},
      {R"({"Main": [1]})", "Cat: /Main: expected an object"},
      {R"([1, 2])", "Cat: /: expected an object"},
  };
  for (const Case& c : cases) {
    Catalogue out;
    // No row supplies a valid Main.Count, so 7 must survive them all, including the rows where
    // Main itself has the wrong type.
    out.Main.Count = 7;
    LogCapture log;
    EXPECT_FALSE(FromJson(std::string(c.json), out, "Cat")) << c.json;
    EXPECT_TRUE(log.Contains(c.message)) << c.json << "\n" << log.Text();
    EXPECT_EQ(out.Main.Count, 7) << "a bad value must leave the default: " << c.json;
  }
}

TEST(AssetsJson, RecordsRoundTripThroughTheWriter) {
  Catalogue in;
  in.Enabled = false;
  in.Main = {5, 0.25f, "main", {1, 2, 3}, {4, 5}};
  in.Entries = {{1, 2, "a", {}, {}}, {2, 3, "b", {0, 0, 1}, {9}}};
  std::string text = ToJson(in);
  Catalogue out;
  ASSERT_TRUE(FromJson(text, out, "roundtrip")) << text;
  // Comparing text covers whatever the writer emits. The checks after it catch a field that writer
  // and reader both leave out, which equal text would hide.
  EXPECT_EQ(ToJson(out), text);
  EXPECT_FALSE(out.Enabled);
  EXPECT_EQ(out.Entries[1].Offset, (Vec3{0, 0, 1}));
  EXPECT_EQ(out.Main.Values, (std::vector<int>{4, 5}));
}

TEST(AssetsJson, ColoursAndRotationsAcceptTheirHandWrittenForms) {
  struct Tinted {
    Color A, B, C;
    Quat Q, E;
    // Pairs each JSON member name with the field it fills; the mapper reaches the fields of this
    // local type through this method.
    void VisitFields(FieldVisitor& v) {
      Visit(v, "A", A);
      Visit(v, "B", B);
      Visit(v, "C", C);
      Visit(v, "Q", Q);
      Visit(v, "E", E);
    }
  } t;
  ASSERT_TRUE(FromJson(std::string(R"({"A": "#FF000080", "B": [0, 1, 0], "C": [0, 0, 1, 0.5],
                                       "Q": [0, 0, 0, 2], "E": [0, 90, 0]})"),
                       t, "t"));
  EXPECT_FLOAT_EQ(t.A.r, 1);
  // The fourth hex pair is alpha: 80 is 128 of 255, about 0.502.
  EXPECT_NEAR(t.A.a, 128 / 255.0f, 1e-6);
  // Three numbers leave alpha at 1.
  EXPECT_EQ(t.B, (Color{0, 1, 0, 1}));
  EXPECT_EQ(t.C, (Color{0, 0, 1, 0.5f}));
  EXPECT_EQ(t.Q, Quat::Identity());  // normalised
  // Three numbers are Euler angles in degrees, four are a quaternion. 90 about y turns forward,
  // +z, onto +x.
  Vec3 turned = t.E * Vec3::Forward();
  EXPECT_NEAR(turned.x, 1, 1e-5);
  EXPECT_NEAR(turned.z, 0, 1e-5);
}

}  // namespace
}  // namespace zarn::assets_test
