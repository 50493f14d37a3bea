/*
 * Passes the termination, interrupt and hang-up signals to one registered callback, which
 * RaiseCloseSignal can also run directly.
 */
#include "platform/ui/CloseSignals.h"

#include <csignal>
#include <initializer_list>

namespace platform::ui {

namespace {

void (*g_onRequest)() noexcept = nullptr;

void TakeSignal(int) {
  if (g_onRequest) g_onRequest();
}

}  // namespace

void WatchCloseSignals(void (*onRequest)() noexcept) {
  // Stored before the handlers are installed, so a signal arriving at once finds it.
  g_onRequest = onRequest;
  struct sigaction action {};
  action.sa_handler = TakeSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

void RaiseCloseSignal() noexcept {
  if (const auto onRequest = g_onRequest) onRequest();
}

}  // namespace platform::ui
