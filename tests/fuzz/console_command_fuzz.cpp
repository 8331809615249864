// libFuzzer entry for console command lines: every line of the input is typed into a live console
// with all of its commands registered. Nothing may crash or throw past the command; a bad token is
// a failed command. The commands that leave the process's world (quit, loadscene, sendlogs) only
// request, refuse or hand over.
//   build/fuzz/tests/fuzz/console_command_fuzz -max_total_time=300 -dict=tests/fuzz/console.dict
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/prefs/prefs.h"
#include "util/debug/debug_commands.h"
#include "util/debug/debug_logs.h"
#include "util/debug/debug_tools.h"
#include "util/debug/device_console.h"

namespace {

zarn::DeviceConsole* Console(zarn::Engine*& engine) {
  static zarn::Engine* e = nullptr;
  static zarn::DeviceConsole* console = [] {
    setenv("ZARN_ASSETS", ZARN_PROJECT_ASSETS, 0);
    zarn::Log::SetStderrEnabled(false);
    e = new zarn::Engine();
    new zarn::InputSystem(*e);
    zarn::Prefs::ResetForTests();
    zarn::Node* n = zarn::DebugTools::AddDeviceConsole();
    if (!n) std::abort();
    e->Tick(1.0 / 60);
    return n->GetComponent<zarn::DeviceConsole>();
  }();
  engine = e;
  return console;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zarn::Engine* engine = nullptr;
  zarn::DeviceConsole* console = Console(engine);
  std::string_view text(reinterpret_cast<const char*>(data), size);
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string line(text.substr(0, nl));
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (line.rfind("quit", 0) == 0) continue;  // would end the run; it only requests the quit
    console->SubmitLine(line);
    if (console->curCharCount > zarn::DeviceConsole::MaxCharCount) std::abort();
  }
  engine->Tick(1.0 / 60);
  zarn::DebugLogs::Instance().ClearLogs();
  zarn::Prefs::ResetForTests();
  return 0;
}
