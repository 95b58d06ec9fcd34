#include "engine/backend/StopSignals.h"

#include <csignal>

namespace engine {
namespace {

volatile std::sig_atomic_t caught = 0;

void noteSignal(int signal) {
  caught = signal;
  // The next one is not ours: a run that hangs while stopping can still be killed.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

}  // namespace

void catchStopSignals() {
  struct sigaction action {};
  action.sa_handler = noteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int stopSignal() { return caught; }

}  // namespace engine
