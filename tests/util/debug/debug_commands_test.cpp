/*
 * Checks the command registry, the token parsers, the debug line's timestamp and the store of log
 * records. The registry tests share a fixture whose engine supplies a registry with nothing in it;
 * the handlers they add write into the test's locals, which show what ran. Log's switches are
 * static, so tests that silence stderr turn it on again at the end.
 */
#include "util/debug/debug_commands.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "util/debug/debug_logs.h"

namespace zarn {
namespace {

// Members are built in declaration order, so engine has to stay above c, whose initialiser asks
// for the live engine's registry.
struct DebugCommandsTest : ::testing::Test {
  Engine engine;  // the registry is the engine's: a fresh one per test
  DebugCommands& c = DebugCommands::Instance();
  DebugCommandsTest() { Log::SetStderrEnabled(false); }
  ~DebugCommandsTest() override {
    Log::IsDebug = false;
    Log::SetStderrEnabled(true);
  }
};

TEST_F(DebugCommandsTest, NamesMatchInAnyCaseAndTheHistoryKeepsOnlyTheLowerCaseWord) {
  std::vector<CommandArgs> seen;
  c.AddCommand("SetAF", [&](const CommandArgs& a) { seen.push_back(a); });
  // Registering cannot trip this FAIL; it would fire in the ExecuteCommand below if the second
  // handler had replaced the first.
  c.AddCommand("setaf", [&](const CommandArgs&) { FAIL() << "a second registration must be ignored"; });
  EXPECT_EQ(c.Commands().size(), 1u);
  EXPECT_EQ(c.Commands()[0].name, "setaf");
  EXPECT_TRUE(c.HasCommand("SETAF"));

  EXPECT_TRUE(c.ExecuteCommand({"SETaf", "T", "x"}));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (CommandArgs{"SETaf", "T", "x"}));  // the method gets the tokens as typed
  EXPECT_FALSE(c.ExecuteCommand({"nope", "1"}));
  EXPECT_FALSE(c.ExecuteCommand({}));
  // An unknown word is recorded although its run returned false, while the empty token list adds
  // nothing.
  EXPECT_EQ(c.CommandHistory(), (std::vector<std::string>{"setaf", "nope"}));

  c.RemoveCommand("SetAf");
  EXPECT_FALSE(c.HasCommand("setaf"));

  // The fuzzer's find: an endless history made "history" slower with every line typed.
  for (int i = 0; i < 250; ++i) c.ExecuteCommand({"cmd" + std::to_string(i)});
  // The oldest words are dropped first: cmd150 to cmd249 are the newest hundred.
  ASSERT_EQ(c.CommandHistory().size(), DebugCommands::MaxHistory);
  EXPECT_EQ(c.CommandHistory().front(), "cmd150");
  EXPECT_EQ(c.CommandHistory().back(), "cmd249");
}

TEST_F(DebugCommandsTest, AFailingCommandEndsWithAnErrorLineAndTheNextOneRuns) {
  int stored = -1;
  // Token 0 is the command's own name. ParseIntToken throws before the assignment, so a bad
  // argument leaves stored at -1; ExecuteCommand turns the error into a log line and still returns
  // true, because the command was found.
  c.AddCommand("store", [&](const CommandArgs& a) { stored = ParseIntToken(a.at(1)); });
  LogCapture log;
  EXPECT_TRUE(c.ExecuteCommand({"store", "1.5"}));
  EXPECT_EQ(stored, -1);
  EXPECT_TRUE(log.Contains("store: '1.5' is not an integer."));
  EXPECT_TRUE(c.ExecuteCommand({"store", "7"}));
  EXPECT_EQ(stored, 7);
}

TEST(DebugTokens, NumbersAreReadWhole) {
  struct Row {
    const char* token;
    bool intOk;
    int i;
    bool floatOk;
    float f;
  };
  // The flags choose between comparing a value and expecting a throw. "99999999999" is too big for
  // an int but fits a float; "1e99" is beyond a float as well.
  const Row rows[] = {
      {"12", true, 12, true, 12},    {"-3", true, -3, true, -3},   {"0.5", false, 0, true, 0.5f},
      {"1e3", false, 0, true, 1000}, {"", false, 0, false, 0},     {"12abc", false, 0, false, 0},
      {" 1", false, 0, false, 0},    {"0x10", false, 0, false, 0}, {"nan", false, 0, false, 0},
      {"inf", false, 0, false, 0},   {"1e99", false, 0, false, 0}, {"99999999999", false, 0, true, 1e11f},
      {"1,5", false, 0, false, 0},   {"+4", true, 4, true, 4},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.token);
    if (r.intOk)
      EXPECT_EQ(ParseIntToken(r.token), r.i);
    else
      EXPECT_THROW(ParseIntToken(r.token), CommandError);
    if (r.floatOk)
      EXPECT_FLOAT_EQ(ParseFloatToken(r.token), r.f);
    else
      EXPECT_THROW(ParseFloatToken(r.token), CommandError);
  }
  EXPECT_TRUE(ParseBoolToken("TRUE"));
  EXPECT_FALSE(ParseBoolToken("False"));
  EXPECT_THROW(ParseBoolToken("yes"), CommandError);
  EXPECT_THROW(ParseIntToken("x", "Start index must in an integer."), CommandError);
  // EXPECT_THROW looks at the type alone, so the message is read here. This block would pass if
  // nothing were thrown, which the check above rules out.
  try {
    ParseIntToken("x", "Start index must in an integer.");
  } catch (const CommandError& e) {
    EXPECT_STREQ(e.what(), "Start index must in an integer.");
  }
}

TEST(DebugTokens, LinesSplitAtSingleSpaces) {
  EXPECT_EQ(SplitCommandLine("prefi a 1"), (CommandArgs{"prefi", "a", "1"}));
  EXPECT_EQ(SplitCommandLine("prefi  a"), (CommandArgs{"prefi", "", "a"}));
  EXPECT_EQ(SplitCommandLine("help"), (CommandArgs{"help"}));
}

TEST(LogD, WritesOnlyWhileDebuggingWithTheLocalTime) {
  Log::SetStderrEnabled(false);
  LogCapture log;
  Log::D("DebugTools", "hidden");
  EXPECT_FALSE(log.Contains("hidden"));
  Log::IsDebug = true;
  Log::D("DebugTools", "shown");
  Log::IsDebug = false;
  // "[HH:mm:ss:mm.ffff] [DebugTools] shown"
  const std::string& t = log.Text();
  // The time differs from run to run, so length and separators are checked by position; asserting
  // the length first keeps the substr calls in range.
  ASSERT_EQ(t.size(), std::string("[00:00:00:00.0000] [DebugTools] shown\n").size()) << t;
  EXPECT_EQ(t.substr(18), " [DebugTools] shown\n");
  EXPECT_EQ(t.substr(3, 1) + t.substr(6, 1) + t.substr(9, 1) + t.substr(12, 1), ":::.");
  EXPECT_EQ(t.substr(10, 2), t.substr(4, 2));  // the minutes, again
  Log::SetStderrEnabled(true);
}

TEST(LogD, TheTimestampRepeatsTheMinutesAndCutsTheFraction) {
  // Rounding would give .1235 here, and five digits for the 0.99999 below.
  EXPECT_EQ(Log::FormatTimestamp(7, 5, 9, 0.12349), "07:05:09:05.1234");
  EXPECT_EQ(Log::FormatTimestamp(23, 59, 59, 0.99999), "23:59:59:59.9999");
  EXPECT_EQ(Log::FormatTimestamp(0, 0, 0, 0), "00:00:00:00.0000");
}

TEST(DebugLogsStore, DropsTheStackTracesClosingBreakAndTellsListeners) {
  Log::SetStderrEnabled(false);
  Engine engine;
  DebugLogs& logs = DebugLogs::Instance();
  int added = 0, cleared = 0;
  const int a = logs.AddOnLogAdded([&](const LogRecord&) { ++added; });
  const int b = logs.AddOnLogsCleared([&] { ++cleared; });
  Log::Warning("Thing", "careful");
  logs.Add(LogType::Exception, "boom", "at A\nat B\n");
  ASSERT_EQ(logs.Logs().size(), 2u);
  EXPECT_EQ(logs.Logs()[0].type, LogType::Warning);
  EXPECT_EQ(logs.Logs()[0].message, "[Thing] careful");
  EXPECT_EQ(logs.Logs()[1].stackTrace, "at A\nat B");
  logs.ClearLogs();
  EXPECT_TRUE(logs.Logs().empty());
  EXPECT_EQ(added, 2);
  EXPECT_EQ(cleared, 1);
  // Both listeners hold references to the counters, so they are removed before those go out of
  // scope.
  logs.RemoveListener(a);
  logs.RemoveListener(b);
  Log::SetStderrEnabled(true);
}

}  // namespace
}  // namespace zarn
