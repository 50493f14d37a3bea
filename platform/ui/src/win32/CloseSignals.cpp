#include "platform/ui/CloseSignals.h"

#include <windows.h>

#include <atomic>

namespace platform::ui {

namespace {

std::atomic<void (*)() noexcept> g_onRequest{nullptr};

// Runs on a thread the system starts for the event.
BOOL WINAPI TakeConsoleEvent(DWORD event) {
  if (const auto onRequest = g_onRequest.load()) onRequest();
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      return TRUE;
    default:
      // Close, log-off and shutdown: the system ends the process as soon as
      // this returns, so the main thread gets the time to close the normal
      // way; its end ends this thread too. The system's own limit for the
      // event still holds.
      ::Sleep(INFINITE);
      return TRUE;
  }
}

}  // namespace

void WatchCloseSignals(void (*onRequest)() noexcept) {
  g_onRequest = onRequest;
  ::SetConsoleCtrlHandler(TakeConsoleEvent, TRUE);
}

void RaiseCloseSignal() noexcept {
  if (const auto onRequest = g_onRequest.load()) onRequest();
}

}  // namespace platform::ui
