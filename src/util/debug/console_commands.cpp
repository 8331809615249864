// The console's commands, registered when the console starts (in this order, which `help` shows).
#include <algorithm>
#include <array>
#include <optional>

#include "engine/assets/scene_manager.h"
#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "engine/prefs/prefs.h"
#include "sdk/ads/mediation_debugger.h"
#include "util/debug/debug_commands.h"
#include "util/debug/debug_host.h"
#include "util/debug/debug_logs.h"
#include "util/debug/device_console.h"
#include "util/debug/send_logs.h"

namespace zarn {

namespace {

// Holds the bodies of the console commands and enters them in the shared DebugCommands registry. A
// body receives the command word at index 0, so arguments start at 1 and the size checks count
// that word. The token readers throw CommandError, so bodies read their numbers before changing
// state. The A/B and fever commands reach the game through Host and do nothing more when it
// returns null. The plogs and setAF bodies capture the console, which is why its OnDestroy takes
// them out of the registry.
void LoadScene(const CommandArgs& a) {
  if (a.size() < 2 || a[1].empty()) {
    Log::Error("Please specify a scene name.");
    return;
  }
  const std::string& name = a[1];
  // A name must be a plain scene name, not a path: "a/b" and ".." get the same answer as an
  // unknown scene and never reach the loader.
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
      name.find("..") != std::string::npos) {
    Log::Error("No scene named " + name + ".");
    return;
  }
  Engine& engine = Engine::Get();
  // Listed before the load, so the new scene is not among those to unload. A failed load returns
  // with the old scenes still in place.
  std::vector<Scene*> previous;
  for (size_t i = 0; i < engine.SceneCount(); ++i) previous.push_back(engine.SceneAt(i));
  Scene* scene = SceneManager::LoadScene(name);
  if (!scene) {
    Log::Error("No scene named " + name + ".");
    return;
  }
  // Replaces what was loaded, the console's own scene included.
  SceneManager::SetActiveScene(scene);
  for (Scene* s : previous) SceneManager::UnloadScene(s);
}

// Gives the registered host, or null after a warning that starts with the command's name, so
// callers only need to test the pointer.
IDebugHost* Host(const char* what) {
  if (!IDebugHost::Current) Log::Warning(std::string(what) + ": the game is not running");
  return IDebugHost::Current;
}

// The kind picks which alternative the variant holds: for the token "5", 'i' stores the integer 5
// and 's', through the default case, the text "5". Only the third token is read, so a string value
// ends at its first space.
void SetAbValue(const CommandArgs& a, char kind) {
  if (a.size() < 3) return;
  DebugAbValue v;
  switch (kind) {
    case 'i':
      v = ParseIntToken(a[2]);
      break;
    case 'f':
      v = ParseFloatToken(a[2]);
      break;
    case 'b':
      v = ParseBoolToken(a[2]);
      break;
    default:
      v = a[2];
      break;
  }
  if (IDebugHost* host = Host("setabval")) host->SetAbValue(a[1], v);
}

}  // namespace

// AddCommand ignores a name it already has, so a later console keeps the existing entries. The
// plogs and setAF commands were removed with the previous console; they are added again bound to
// the new one, and help then lists them after max.
void DeviceConsole::RegisterCommands() {
  DebugCommands& c = DebugCommands::Instance();
  c.AddCommand(
      "help",
      [](const CommandArgs&) {
        // Loops over a copy because each logged line runs the log listeners, and a registry change
        // there would invalidate the iterators.
        for (const DebugCommands::Command& cmd : std::vector(DebugCommands::Instance().Commands())) {
          // Builds lines such as "loadscene <scene_name> - Loads the scene with the given name";
          // empty parts are left out with their separators.
          std::string line = cmd.name;
          if (!cmd.argsDescription.empty()) line += " " + cmd.argsDescription;
          if (!cmd.description.empty()) line += " - " + cmd.description;
          Log::Info(line);
        }
      },
      "Prints list of commands");
  c.AddCommand(
      "clear", [](const CommandArgs&) { DebugLogs::Instance().ClearLogs(); },
      "Clears all text from the debug console");
  c.AddCommand(
      "history",
      [](const CommandArgs&) {
        // Shows command words without their arguments. The list ends with "history" itself, since
        // ExecuteCommand records the word before running it.
        for (const std::string& h : std::vector(DebugCommands::Instance().CommandHistory())) Log::Info(h);
      },
      "Prints list of all previous commands");
  c.AddCommand(
      "logc",
      [](const CommandArgs&) {
        // The count is taken before this answer is logged, so it leaves the answer out, but a
        // typed command's "$ logc" echo is already in it.
        Log::Info("There are " + std::to_string(DebugLogs::Instance().Logs().size()) + " reported logs.");
      },
      "Prints the number of logs currently held by DebugLogs");
  c.AddCommand("loadscene", LoadScene, "Loads the scene with the given name", "<scene_name>");
  c.AddCommand(
      "quit", [](const CommandArgs&) { Engine::Get().RequestQuit(); }, "Closes the app");
  c.AddCommand(
      "plogs",
      [this](const CommandArgs& a) {
        // Needs exactly three tokens, so a trailing space, which adds an empty fourth one, is
        // refused too.
        if (a.size() != 3) {
          Log::Error("Need to specify a start index and end index.");
          return;
        }
        int start = ParseIntToken(a[1], "Start index must in an integer.");
        int end = ParseIntToken(a[2], "End index must in an integer.");
        // Both ends are inclusive and may come in either order. With 10 records, "plogs 20 -5"
        // becomes -5 to 20 and is then clamped to 0 to 9. An empty store gives an end of -1, and
        // the loop prints nothing.
        if (start > end) std::swap(start, end);
        const std::vector<LogRecord> all = DebugLogs::Instance().Logs();
        start = std::max(start, 0);
        end = std::min(end, static_cast<int>(all.size()) - 1);
        RemoveAllEntries();
        for (int i = start; i <= end; ++i) Print(all[i], std::to_string(i) + ":");
      },
      "Clears the console and prints the logs in the specified range", "<start_index> <end_index>");
  c.AddCommand(
      "setAF",
      [this](const CommandArgs& a) {
        // The match is case-sensitive, so "True" is an error; a missing token becomes empty text
        // and ends there as well.
        const std::string t = a.size() > 1 ? a[1] : std::string();
        if (t == "t" || t == "true")
          autoFocusInputField = true;
        else if (t == "f" || t == "false")
          autoFocusInputField = false;
        else
          Log::Error("Please specify either t or f.");
      },
      "Sets the boolean value of the Auto Focus Input Field property.", "< true | false >");
  c.AddCommand(
      "sendlogs", [](const CommandArgs&) { SendLogs(); }, "Sends logs to dev");
  const char* prefDesc = "use it like pref ABTest01 1 (meaning pref key value)";
  c.AddCommand(
      "prefi",
      [](const CommandArgs& a) {
        // With too few tokens nothing happens. A bad number throws while the arguments are
        // evaluated, so the stored preference stays as it was.
        if (a.size() >= 3) Prefs::SetInt(a[1], ParseIntToken(a[2]));
      },
      prefDesc);
  c.AddCommand(
      "prefs",
      [](const CommandArgs& a) {
        if (a.size() >= 3) Prefs::SetString(a[1], a[2]);
      },
      prefDesc);
  c.AddCommand(
      "preff",
      [](const CommandArgs& a) {
        if (a.size() >= 3) Prefs::SetFloat(a[1], ParseFloatToken(a[2]));
      },
      prefDesc);
  c.AddCommand(
      "removepref",
      [](const CommandArgs& a) {
        if (a.size() >= 2) Prefs::DeleteKey(a[1]);
      },
      "removepref key");
  c.AddCommand(
      "clearallpref", [](const CommandArgs&) { Prefs::DeleteAll(); }, "reset player prefs");
  c.AddCommand(
      "listab",
      [](const CommandArgs&) {
        if (IDebugHost* host = Host("listab")) host->ListAb();
      },
      "list all values set by ab tests");
  c.AddCommand(
      "setab",
      [](const CommandArgs& a) {
        if (a.size() < 3) return;
        // Read before asking for the host, so a mistyped number is reported even when no game is
        // running.
        const int value = ParseIntToken(a[2]);
        if (IDebugHost* host = Host("setab")) host->SetAbWithPartialKey(a[1], value);
      },
      "set an ab. you can use partial keys, it will search from available ab tests.");
  c.AddCommand(
      "setabvali", [](const CommandArgs& a) { SetAbValue(a, 'i'); }, "change int value of any ab");
  c.AddCommand(
      "setabvalf", [](const CommandArgs& a) { SetAbValue(a, 'f'); }, "change float value of any ab");
  c.AddCommand(
      "setabvalb", [](const CommandArgs& a) { SetAbValue(a, 'b'); }, "change bool value of any ab");
  c.AddCommand(
      "setabvals", [](const CommandArgs& a) { SetAbValue(a, 's'); }, "change string value of any ab");
  c.AddCommand(
      "fever",
      [](const CommandArgs& a) {
        if (a.size() < 2) return;
        // Read every token before changing anything: a bad one leaves the tuning as it was.
        std::array<std::optional<float>, 4> v;
        // Values start at index 2: "fever x 3 0.5" fills v[0] with 3 and v[1] with 0.5 and leaves
        // the other two unset. The limit of 6 keeps the index inside the four slots.
        for (size_t i = 2; i < a.size() && i < 6; ++i) v[i - 2] = ParseFloatToken(a[i]);
        if (IDebugHost* host = Host("fever")) host->SetFeverTuning(v);
      },
      "change style of fever");
  c.AddCommand("max", [](const CommandArgs&) { sdk::MediationDebugger::Show(); });
}

}  // namespace zarn
