// DebugCommands: the developer console's command registry. A command line is split into tokens; the
// first names the command (matched in lower case) and the method receives all of them. A method
// that cannot read its tokens throws CommandError; ExecuteCommand ends that command there with an
// error line, so a mistyped number never takes the game down. Each engine has its own registry and
// history, filled by its console.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zarn {

using CommandArgs = std::vector<std::string>;

/// Ends a command with its message (logged as an error by ExecuteCommand).
struct CommandError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// Token readers in the invariant form: the whole token must be the number ("12", "-3", "0.5",
/// "1e3"); otherwise CommandError with `what` or a message naming the token.
int ParseIntToken(const std::string& token, std::string_view what = {});
float ParseFloatToken(const std::string& token, std::string_view what = {});
/// "true" or "false" in any letter case.
bool ParseBoolToken(const std::string& token, std::string_view what = {});
std::string ToLower(std::string_view text);
/// Splits at single spaces (two spaces in a row give an empty token, as the line was typed).
CommandArgs SplitCommandLine(std::string_view line);

class DebugCommands {
 public:
  using Method = std::function<void(const CommandArgs& args)>;
  struct Command {
    std::string name;
    Method method;
    std::string description;
    std::string argsDescription;
  };

  /// The current engine's registry.
  static DebugCommands& Instance();

  /// Stored in lower case; a second command of the same name is ignored.
  void AddCommand(std::string_view cmdName, Method method, std::string_view desc = {},
                  std::string_view argDesc = {});
  bool HasCommand(std::string_view cmdName) const;
  void RemoveCommand(std::string_view cmdName);
  /// False for no tokens or an unknown command; otherwise records the command word in the history,
  /// runs it and answers true (also when it failed with a CommandError, which is logged).
  bool ExecuteCommand(const CommandArgs& args);

  const std::vector<Command>& Commands() const { return _commands; }
  /// The last MaxHistory command words, oldest first.
  const std::vector<std::string>& CommandHistory() const { return _commandHistory; }
  static constexpr size_t MaxHistory = 100;

 private:
  std::vector<Command> _commands;
  std::vector<std::string> _commandHistory;
};

}  // namespace zarn
