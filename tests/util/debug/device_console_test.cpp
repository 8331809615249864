/*
 * Runs the developer console as a user meets it: lines submitted, keys pressed, fingers landing,
 * and a game start that decides whether the console is added at all. A command goes from
 * SubmitLine through the registry to its handler, and its effect is read from the log, the
 * preferences, a recording host or a captured mail. The fixture starts the log store before any
 * console exists; Open then adds one and runs a frame. Host, ad id and build kind are process-wide
 * settings, so the fixture's destructor puts them back. The last tests check the text of the
 * mailed report without a console.
 */
#include "util/debug/device_console.h"

#include <functional>

#include "engine/input/input.h"
#include "engine/render/screen.h"
#include "engine/ui/input_field.h"
#include "sdk/ads/mediation_debugger.h"
#include "sdk/android/device_identity.h"
#include "sdk/android/java_bridge.h"
#include "sdk/common/advertising_id.h"
#include "support/sdk_test_env.h"
#include "util/debug/debug_commands.h"
#include "util/debug/debug_host.h"
#include "util/debug/debug_tools.h"
#include "util/debug/send_logs.h"

namespace zarn {
namespace {

// Writes each call down as one string, so a test can compare the last call, or count them to show
// that a rejected command never reached the host.
struct FakeHost : IDebugHost {
  std::vector<std::string> calls;
  void ListAb() override { calls.push_back("listab"); }
  void SetAbWithPartialKey(const std::string& k, int v) override {
    calls.push_back("partial " + k + "=" + std::to_string(v));
  }
  void SetAbValue(const std::string& k, const DebugAbValue& v) override {
    // The prefix records which type the variant held, so setabvali and setabvalf cannot be
    // mistaken for each other. std::visit needs one return type from every branch, hence the
    // std::string around the bool's literals.
    std::string text = std::visit(
        [](const auto& x) {
          using T = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<T, std::string>)
            return "s:" + x;
          else if constexpr (std::is_same_v<T, bool>)
            return std::string(x ? "b:true" : "b:false");
          else if constexpr (std::is_same_v<T, int>)
            return "i:" + std::to_string(x);
          else
            return "f:" + std::to_string(x);
        },
        v);
    calls.push_back("value " + k + "=" + text);
  }
  void SetFeverTuning(const std::array<std::optional<float>, 4>& v) override {
    std::string s = "fever";
    // Tenths are kept by scaling before the cut to int: 2.5 becomes 25, and a value that was not
    // given becomes a dash.
    for (const auto& x : v) s += x ? " " + std::to_string(static_cast<int>(*x * 10)) : " -";
    calls.push_back(s);
  }
};

struct ConsoleTest : test::SdkTest {
  InputSystem input{*engine};
  FakeHost host;
  std::vector<std::vector<std::string>> mails;
  // Null until Open; the node it sits on belongs to the engine, so the fixture must not delete it.
  DeviceConsole* console = nullptr;

  ConsoleTest() {
    Screen::SetSize(540, 960);
    DebugLogs::Instance();  // capturing from the start, as the game's DebugTools::Init does
    IDebugHost::Current = &host;
    // Stands in for the mail plugin: each call adds one list of its arguments to mails. std::get
    // throws if an argument is not a string, so a change of argument type shows up here.
    sdk::JavaBridge::RegisterStaticMethod("com.mycompany.mail.Plugin", "sendMail",
                                          [this](const std::vector<sdk::JavaArg>& args) {
                                            std::vector<std::string> texts;
                                            for (const auto& a : args)
                                              texts.push_back(std::get<std::string>(a));
                                            mails.push_back(texts);
                                            return std::string();
                                          });
  }
  ~ConsoleTest() override {
    // The host is a member of this fixture, so the global pointer to it has to be cleared before
    // it dies.
    IDebugHost::Current = nullptr;
    sdk::DeviceIdentity::SetDeveloperBuildForTests(std::nullopt);
    sdk::AdvertisingId::Reset();
    Log::IsDebug = false;
  }
  void Open() {
    Node* n = DebugTools::AddDeviceConsole();
    ASSERT_NE(n, nullptr);
    // One frame is run before the component is fetched, so tests begin with a console that has
    // been through an update.
    engine->Tick(1.0 / 60);
    console = n->GetComponent<DeviceConsole>();
    ASSERT_NE(console, nullptr);
  }
  std::string Joined() const {
    std::string s;
    for (const std::string& t : console->EntryTexts()) s += t + "\n";
    return s;
  }
};

TEST_F(ConsoleTest, StartsHiddenWithTheHeaderAndWhatWasAlreadyLogged) {
  // Logged while no console exists: the store made in the fixture's constructor holds it, and the
  // console shows it below its header when it opens.
  Log::Warning("Early", "before the console");
  Open();
  EXPECT_FALSE(console->IsVisible());
  std::vector<std::string> texts = console->EntryTexts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[0], "<color=#5FD7FF>Zarn Ball developer console - type help</color>");
  EXPECT_EQ(texts[1], "[Early] before the console");
  Log::Error("Late", "after");
  EXPECT_EQ(console->EntryTexts().back(), "[Late] after");
  // Entries take the template of their kind.
  const auto& entries = console->logs;
  EXPECT_EQ(entries[1].Get()->GetNode().Name(), "Warning");
  EXPECT_EQ(entries.back().Get()->GetNode().Name(), "Error");
}

// Each row: a command line typed into the console, what the log must then show (empty: nothing
// particular), and a check of its effect.
TEST_F(ConsoleTest, EveryCommandOfTheTable) {
  Open();
  // Gives the clearallpref row an older key to remove, besides the Name that an earlier row sets.
  Prefs::SetInt("Old", 1);
  struct Row {
    std::string line;
    std::string logged;
    std::function<void()> check;
  };
  // The rows share one console and run in order, and many lean on earlier ones. A rejected line is
  // followed by a check that the previous value still stands, as with Level staying 12 after 1.5.
  // The bare fever row expects 8 host calls: one listab, one partial, four values and two fevers,
  // the failed lines adding none. Quit comes last, since it asks the engine to stop.
  const std::vector<Row> rows = {
      {"HELP", "help - Prints list of commands",
       [&] {
         // A row has room for one expected text, so help is run again under its own capture to
         // check more of its lines.
         LogCapture l;
         DebugCommands::Instance().ExecuteCommand({"help"});
         EXPECT_TRUE(l.Contains("plogs <start_index> <end_index> - Clears the console and prints the logs"));
         EXPECT_TRUE(l.Contains("setaf < true | false > - Sets the boolean value"));
         // A command without a description is listed as its bare name on a line of its own.
         EXPECT_TRUE(l.Contains("\nmax\n"));
       }},
      {"logc", "There are ", nullptr},
      {"loadscene", "Please specify a scene name.", nullptr},
      {"loadscene ../../etc", "No scene named ../../etc.", nullptr},
      {"loadscene NoSuchScene", "No scene named NoSuchScene.", nullptr},
      {"plogs 1", "Need to specify a start index and end index.", nullptr},
      {"plogs one 3", "Start index must in an integer.", nullptr},
      {"plogs 1 3.5", "End index must in an integer.", nullptr},
      {"setAF maybe", "Please specify either t or f.", [&] { EXPECT_TRUE(console->autoFocusInputField); }},
      {"setaf f", "", [&] { EXPECT_FALSE(console->autoFocusInputField); }},
      {"SETAF true", "", [&] { EXPECT_TRUE(console->autoFocusInputField); }},
      {"prefi Level 12", "", [] { EXPECT_EQ(Prefs::GetInt("Level"), 12); }},
      {"prefi Level 1.5", "prefi: '1.5' is not an integer.", [] { EXPECT_EQ(Prefs::GetInt("Level"), 12); }},
      {"prefi Level", "", [] { EXPECT_EQ(Prefs::GetInt("Level"), 12); }},
      {"preff Speed 0.25", "", [] { EXPECT_FLOAT_EQ(Prefs::GetFloat("Speed"), 0.25f); }},
      {"preff Speed fast", "preff: 'fast' is not a number.",
       [] { EXPECT_FLOAT_EQ(Prefs::GetFloat("Speed"), 0.25f); }},
      {"prefs Name ada", "", [] { EXPECT_EQ(Prefs::GetString("Name"), "ada"); }},
      {"removepref Level", "", [] { EXPECT_FALSE(Prefs::HasKey("Level")); }},
      {"clearallpref", "", [] { EXPECT_FALSE(Prefs::HasKey("Old") || Prefs::HasKey("Name")); }},
      {"listab", "", [&] { EXPECT_EQ(host.calls.back(), "listab"); }},
      {"setab cross 2", "", [&] { EXPECT_EQ(host.calls.back(), "partial cross=2"); }},
      {"setab cross two", "setab: 'two' is not an integer.",
       [&] { EXPECT_EQ(host.calls.back(), "partial cross=2"); }},
      {"setabvali k 3", "", [&] { EXPECT_EQ(host.calls.back(), "value k=i:3"); }},
      {"setabvalf k 0.5", "", [&] { EXPECT_EQ(host.calls.back(), "value k=f:0.500000"); }},
      {"setabvalb k TRUE", "", [&] { EXPECT_EQ(host.calls.back(), "value k=b:true"); }},
      {"setabvalb k yes", "setabvalb: 'yes' is not true or false.",
       [&] { EXPECT_EQ(host.calls.back(), "value k=b:true"); }},
      {"setabvals k hello", "", [&] { EXPECT_EQ(host.calls.back(), "value k=s:hello"); }},
      {"fever x 1 2.5", "", [&] { EXPECT_EQ(host.calls.back(), "fever 10 25 - -"); }},
      {"fever x 1 2 3 4", "", [&] { EXPECT_EQ(host.calls.back(), "fever 10 20 30 40"); }},
      {"fever x 1 oops", "fever: 'oops' is not a number.",
       [&] { EXPECT_EQ(host.calls.back(), "fever 10 20 30 40"); }},
      {"fever", "", [&] { EXPECT_EQ(host.calls.size(), 8u); }},
      {"max", "", [] { EXPECT_TRUE(sdk::MediationDebugger::IsShown()); }},
      {"nosuch 1", "nosuch: Command Not Found", nullptr},
      {"sendlogs", "",
       [&] {
         ASSERT_EQ(mails.size(), 1u);
         EXPECT_EQ(mails[0][0], "");
         // rfind with position 0 tests for a prefix; what follows depends on the time of the run,
         // so it is not compared here.
         EXPECT_EQ(mails[0][1].rfind("ZarnBallLogs ", 0), 0u);
         EXPECT_NE(mails[0][2].find("[ ---- ]\n[ AppVersion: 1.0.0 ]\n[ Platform: LinuxPlayer ]\n[ ---- ]\n"),
                   std::string::npos);
         // The typed line is echoed to the log before the command runs, so the report contains the
         // very command that sent it.
         EXPECT_NE(mails[0][2].find("$ sendlogs"), std::string::npos);
       }},
      {"quit", "", [&] { EXPECT_TRUE(engine->QuitRequested()); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    // A new capture for each row, so text logged by an earlier row cannot satisfy this one.
    LogCapture log;
    console->SubmitLine(r.line);
    EXPECT_TRUE(log.Contains("$ " + r.line)) << log.Text();
    if (!r.logged.empty()) {
      EXPECT_TRUE(log.Contains(r.logged)) << log.Text();
    }
    // Rows without an effect to check hold an empty std::function, and calling one throws.
    if (r.check) r.check();
  }
}

TEST_F(ConsoleTest, PlogsPrintsAnInclusiveClampedRangeWithIndices) {
  Open();
  // Indices count from the start of the store, so it is emptied first to make m0 record 0.
  DebugLogs::Instance().ClearLogs();
  for (int i = 0; i < 10; ++i) Log::Info("m" + std::to_string(i));
  // Reversed bounds are put in order, so 7 and 3 print records 3 to 7. The command goes straight
  // to the registry, without SubmitLine's echo, which would otherwise be one more record.
  DebugCommands::Instance().ExecuteCommand({"plogs", "7", "3"});
  EXPECT_EQ(console->EntryTexts(), (std::vector<std::string>{"3:m3", "4:m4", "5:m5", "6:m6", "7:m7"}));
  // Both ends are cut to the stored range: -5 becomes 0 and 999 becomes 9.
  DebugCommands::Instance().ExecuteCommand({"plogs", "-5", "999"});
  ASSERT_EQ(console->EntryTexts().size(), 10u);
  EXPECT_EQ(console->EntryTexts().front(), "0:m0");
  EXPECT_EQ(console->EntryTexts().back(), "9:m9");
  DebugCommands::Instance().ExecuteCommand({"clear"});
  EXPECT_EQ(console->EntryTexts().size(), 1u);  // the header again
  EXPECT_TRUE(DebugLogs::Instance().Logs().empty());
}

TEST_F(ConsoleTest, TheWindowKeepsAtMostFifteenThousandCharacters) {
  Open();
  const std::string line(99, 'x');
  // A single digit plus 99 letters keeps every line at 100 characters whatever i is, so the window
  // should end with 150 of the 400 lines, 15,000 characters.
  for (int i = 0; i < 400; ++i) Log::Info(std::to_string(i % 10) + line);  // 100 characters each
  EXPECT_LE(console->curCharCount, DeviceConsole::MaxCharCount);
  // Less than one line of room may be left, which shows that trimming drops no more entries than
  // it has to.
  EXPECT_GT(console->curCharCount, DeviceConsole::MaxCharCount - 100);
  int total = 0;
  for (const std::string& t : console->EntryTexts()) total += static_cast<int>(t.size());
  // The running count must match the texts on show; if trimming forgot to subtract an entry, the
  // two would drift apart.
  EXPECT_EQ(total, console->curCharCount);
  EXPECT_EQ(console->EntryTexts().size(), 150u);
  EXPECT_GE(DebugLogs::Instance().Logs().size(), 400u);  // the store keeps them all
}

TEST_F(ConsoleTest, TheStoreKeepsTheNewestRecordsUpToItsBound) {
  const size_t n = DebugLogs::MaxRecords * 2 + 7;
  for (size_t i = 0; i < n; ++i) Log::Info("m" + std::to_string(i));
  const auto& logs = DebugLogs::Instance().Logs();
  EXPECT_LE(logs.size(), DebugLogs::MaxRecords);
  // The size is only bounded from both sides, so the store is free to drop old records in blocks
  // of up to a fifth.
  EXPECT_GE(logs.size(), DebugLogs::MaxRecords * 4 / 5);
  EXPECT_EQ(logs.back().message, "m" + std::to_string(n - 1));
  // Oldest first and none skipped: the kept records are the last ones logged, in order.
  EXPECT_EQ(logs.front().message, "m" + std::to_string(n - logs.size()));
}

TEST_F(ConsoleTest, BackQuoteAndAThirdFingerToggle) {
  Open();
  auto frame = [&] { engine->Tick(1.0 / 60); };
  // A real key press brings both a key event and its character, so both are sent in the same
  // frame.
  input.Key(KeyCode::BackQuote, true);
  input.Text("`");
  frame();
  EXPECT_TRUE(console->IsVisible());
  EXPECT_EQ(console->commandInputField.Get()->GetText(), "");  // the toggling key is not typed
  // The key has to be seen released for a frame before a second press counts as new.
  input.Key(KeyCode::BackQuote, false);
  frame();
  input.Key(KeyCode::BackQuote, true);
  frame();
  EXPECT_FALSE(console->IsVisible());

  // Two fingers held, then a third lands: open. Moving the third does not toggle again.
  input.FingerDown(0, {100, 100});
  // Each finger lands in a frame of its own, so the third arrives while two are already held.
  frame();
  input.FingerDown(1, {200, 100});
  frame();
  EXPECT_FALSE(console->IsVisible());
  input.FingerDown(2, {300, 100});
  frame();
  EXPECT_TRUE(console->IsVisible());
  input.FingerMove(2, {310, 110});
  frame();
  EXPECT_TRUE(console->IsVisible());
  // With the second finger lifted, a third one landing does nothing.
  input.FingerUp(2, {310, 110});
  input.FingerUp(1, {200, 100});
  frame();
  frame();
  // Finger 0 is still down, so this is only the second contact on the screen, whatever its id; the
  // console stays as it was.
  input.FingerDown(3, {300, 100});
  frame();
  EXPECT_TRUE(console->IsVisible());
}

TEST_F(ConsoleTest, ArrowKeysWalkTheHistory) {
  Open();
  console->SubmitLine("LOGC");
  console->SubmitLine("help me");
  InputField* field = console->commandInputField.Get();
  // Holds the key for one frame and lets go for the next, so each call is one separate press.
  auto press = [&](KeyCode k) {
    input.Key(k, true);
    engine->Tick(1.0 / 60);
    input.Key(k, false);
    engine->Tick(1.0 / 60);
  };
  press(KeyCode::UpArrow);
  // The history stores lower-case command words without arguments, so "help me" comes back as
  // "help" and "LOGC" as "logc".
  EXPECT_EQ(field->GetText(), "help");
  press(KeyCode::UpArrow);
  EXPECT_EQ(field->GetText(), "logc");
  press(KeyCode::UpArrow);  // not below the first
  EXPECT_EQ(field->GetText(), "logc");
  press(KeyCode::DownArrow);
  EXPECT_EQ(field->GetText(), "help");
  // Going down past the newest entry empties the field instead of staying on it.
  press(KeyCode::DownArrow);
  EXPECT_EQ(field->GetText(), "");
}

TEST_F(ConsoleTest, OnlyDeveloperBuildsAndListedDevicesGetTheConsole) {
  // Log::D writes nothing unless this is set; the fixture's destructor turns it off again.
  Log::IsDebug = true;
  struct Row {
    bool developer;
    std::optional<std::string> adId;
    std::string error;
    bool console;
    std::string logged;
  };
  // Entry 4 has to contain lower-case letters. Otherwise its upper-case copy would be the same id,
  // and the row expecting a refusal for different case would fail.
  const std::string listed(DebugTools::AllowedIds()[0]), lower(DebugTools::AllowedIds()[4]);
  std::string upperOfLower = lower;
  // toupper is undefined for negative values, which a plain char can hold, hence the cast to
  // unsigned char.
  for (char& ch : upperOfLower) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const Row rows[] = {
      {true, std::nullopt, "", true, "This is developer build. Adding debug tools."},
      {false, listed, "", true, "Recognized adId, adding debug tools. " + listed},
      {false, lower, "", true, "Recognized adId, adding debug tools. " + lower},
      {false, upperOfLower, "", false, ""},
      {false, "11111111-2222-3333-4444-555555555555", "", false, ""},
      {false, "", "", false, "Error getting adId: "},
      {false, "x", "limit ad tracking", false, "Error getting adId: limit ad tracking"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.adId.value_or("developer"));
    // The build kind and the ad id's answer must be in place before Init, which acts on them. With
    // no latency, the answer arrives within the three frames run below.
    sdk::DeviceIdentity::SetDeveloperBuildForTests(r.developer);
    sdk::AdvertisingId::SetIdForTests(r.adId);
    sdk::AdvertisingId::SetFailureForTests(r.error);
    sdk::AdvertisingId::SetLatencyForTests(0);
    LogCapture log;
    Engine device;  // each row a game start of its own, with its own command registry
    auto frames = [&](int n) {
      for (int i = 0; i < n; ++i) device.Tick(1.0 / 60);
    };
    DebugTools::Init();
    frames(3);
    DeviceConsole* c = device.FindObjectOfType<DeviceConsole>();
    EXPECT_EQ(c != nullptr, r.console);
    // The console's commands are registered exactly when the console is, so a refused device has
    // no help either.
    EXPECT_EQ(DebugCommands::Instance().HasCommand("help"), r.console);
    if (!r.logged.empty()) {
      EXPECT_TRUE(log.Contains(r.logged)) << log.Text();
    }
    if (c) {
      device.Destroy(&c->GetNode());
      // Destroying takes a frame to go through, so one is run before the registry is looked at.
      // Commands such as setaf act on the console itself and could not outlive it.
      frames(1);
      // The console's own commands go with it; the others stay.
      EXPECT_FALSE(DebugCommands::Instance().HasCommand("plogs"));
      EXPECT_FALSE(DebugCommands::Instance().HasCommand("setaf"));
      EXPECT_TRUE(DebugCommands::Instance().HasCommand("prefi"));
    }
  }
}

TEST(LogReport, SubjectInTheDevicesShortTimeAndLongDate) {
  // The input carries no weekday, so it is worked out from the date. Hours use the twelve-hour
  // clock without a leading zero: 0 becomes 12 AM and 13 becomes 1 PM.
  EXPECT_EQ(LogReportSubject({2026, 12, 25, 6, 5, 0}), "ZarnBallLogs 6:05 AM Friday, December 25, 2026");
  EXPECT_EQ(LogReportSubject({2024, 2, 29, 0, 0, 0}), "ZarnBallLogs 12:00 AM Thursday, February 29, 2024");
  EXPECT_EQ(LogReportSubject({1970, 1, 1, 13, 30, 0}), "ZarnBallLogs 1:30 PM Thursday, January 1, 1970");
}

TEST(LogReport, BodyListsEveryMessageAndExceptionTraces) {
  Log::SetStderrEnabled(false);
  Engine engine;
  DebugLogs::Instance();  // a fresh engine's store, capturing from here
  Log::Info("first");
  // The store drops the trace's closing line break and the report ends each piece with its own, so
  // the body has one break after the trace, not two.
  DebugLogs::Instance().Add(LogType::Exception, "boom", "at Thing()\n");
  EXPECT_EQ(
      LogReportBody(),
      "[ ---- ]\n[ AppVersion: 1.0.0 ]\n[ Platform: LinuxPlayer ]\n[ ---- ]\nfirst\nboom\nat Thing()\n");
  Log::SetStderrEnabled(true);
}

}  // namespace
}  // namespace zarn
