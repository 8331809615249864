/*
 * Keeps the console's commands, splits typed lines into tokens and runs the command named by the
 * first one. The token readers report bad input by throwing CommandError, which ExecuteCommand
 * catches and logs, so a command can read its arguments without checking each result. Names are
 * lowered both when stored and when looked up, which makes matching independent of letter case.
 */
#include "util/debug/debug_commands.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "engine/core/engine.h"
#include "engine/log/log.h"

namespace zarn {

namespace {
// A caller's own message replaces the standard one completely. Since this never returns,
// ParseBoolToken can end with it and needs no return value.
[[noreturn]] void Fail(const std::string& token, std::string_view what, const char* kind) {
  if (!what.empty()) throw CommandError(std::string(what));
  throw CommandError("'" + token + "' is not " + kind + ".");
}
}  // namespace

std::string ToLower(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

int ParseIntToken(const std::string& token, std::string_view what) {
  // strtol skips leading blanks, so " 12" has to be refused here.
  if (token.empty() || std::isspace(static_cast<unsigned char>(token[0]))) Fail(token, what, "an integer");
  // strtol sets errno only on failure; a value left by an earlier call would make a good number
  // look out of range.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(token.c_str(), &end, 10);
  // The end check refuses "12x" and a lone "-". The explicit limits matter where long is wider
  // than int: 3000000000 fits the one but not the other.
  if (*end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) Fail(token, what, "an integer");
  return static_cast<int>(v);
}

float ParseFloatToken(const std::string& token, std::string_view what) {
  if (token.empty() || std::isspace(static_cast<unsigned char>(token[0]))) Fail(token, what, "a number");
  // Invariant form only: strtof would also take hexadecimal floats, "inf" and "nan".
  for (char c : token)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' ||
          c == 'E'))
      Fail(token, what, "a number");
  errno = 0;
  char* end = nullptr;
  const float v = std::strtof(token.c_str(), &end);
  if (*end != '\0' || errno == ERANGE || !std::isfinite(v)) Fail(token, what, "a number");
  return v;
}

bool ParseBoolToken(const std::string& token, std::string_view what) {
  const std::string t = ToLower(token);
  if (t == "true") return true;
  if (t == "false") return false;
  Fail(token, what, "true or false");
}

// An empty line gives one empty token, so the result always has at least one element.
CommandArgs SplitCommandLine(std::string_view line) {
  CommandArgs out;
  size_t start = 0;
  for (;;) {
    const size_t space = line.find(' ', start);
    out.emplace_back(
        line.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start));
    if (space == std::string_view::npos) break;
    start = space + 1;
  }
  return out;
}

DebugCommands& DebugCommands::Instance() { return Engine::Get().State<DebugCommands>(); }

void DebugCommands::AddCommand(std::string_view cmdName, Method method, std::string_view desc,
                               std::string_view argDesc) {
  std::string name = ToLower(cmdName);
  if (HasCommand(name)) return;
  _commands.push_back({std::move(name), std::move(method), std::string(desc), std::string(argDesc)});
}

bool DebugCommands::HasCommand(std::string_view cmdName) const {
  const std::string name = ToLower(cmdName);
  for (const Command& c : _commands)
    if (c.name == name) return true;
  return false;
}

void DebugCommands::RemoveCommand(std::string_view cmdName) {
  const std::string name = ToLower(cmdName);
  std::erase_if(_commands, [&](const Command& c) { return c.name == name; });
}

bool DebugCommands::ExecuteCommand(const CommandArgs& args) {
  if (args.empty()) return false;
  const std::string name = ToLower(args[0]);
  // Bounded: "history" prints it all, and a long session (or the fuzzer's) must not make that slow.
  if (_commandHistory.size() >= MaxHistory) _commandHistory.erase(_commandHistory.begin());
  // Recorded before the lookup, so unknown words enter the history too.
  _commandHistory.push_back(name);
  for (const Command& c : _commands) {
    if (c.name != name) continue;
    Method method = c.method;  // the command may change the registry
    try {
      method(args);
    } catch (const CommandError& e) {
      Log::Error(name + ": " + e.what());
    }
    // Leaves the loop at once, since the command may have changed the list being walked.
    return true;
  }
  return false;
}

}  // namespace zarn
