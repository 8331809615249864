#include "app/stop_signal.h"

#include <signal.h>

#include <initializer_list>

namespace zarn {
namespace {

volatile sig_atomic_t g_signal = 0;

void OnStop(int sig) {
  if (g_signal != 0) {
    // Asked twice: the first request is being served too slowly for the user.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    return;
  }
  g_signal = sig;
}

}  // namespace

void InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStop;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocking call returns EINTR, so the loop sees the flag soon.
  for (int sig : {SIGTERM, SIGINT}) ::sigaction(sig, &action, nullptr);
}

int StopSignal() { return g_signal; }
void ClearStopSignal() { g_signal = 0; }

}  // namespace zarn
