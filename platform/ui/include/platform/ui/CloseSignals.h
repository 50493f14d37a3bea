#pragma once

namespace platform::ui {

// Takes the system's requests to end the program from outside: on Linux
// the termination signals SIGTERM, SIGINT and SIGHUP; on Windows the
// console's Ctrl+C and Ctrl+Break and its close, log-off and shutdown
// events. onRequest runs at any moment, in a signal handler or on a thread
// of the system's, so it may only note the request (a lock-free flag) for
// the main thread to take. Installed once, before anything else, so that
// no moment of the start-up is left to the system's default, which ends
// the process without its clean-up.
void WatchCloseSignals(void (*onRequest)() noexcept);

// A close request from outside that came another way than a signal (the
// session's end, which Windows tells a window): taken as the signals are.
void RaiseCloseSignal() noexcept;

}  // namespace platform::ui
