#pragma once

#include <glib.h>

#include <chrono>
#include <functional>
#include <thread>

namespace guitest {

// Spins the main loop until `done` holds or the deadline passes.
inline bool SpinUntil(const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

inline void Spin(double seconds) {
  SpinUntil([] { return false; }, seconds);
}

}  // namespace guitest
