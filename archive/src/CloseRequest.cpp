#include "archive/CloseRequest.h"

#include <atomic>

namespace SimExe {
namespace {

// Lock-free, so that a signal handler may set it.
std::atomic<bool> g_closeRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

void RequestClose() noexcept { g_closeRequested.store(true, std::memory_order_relaxed); }

bool CloseRequested() noexcept { return g_closeRequested.load(std::memory_order_relaxed); }

void ForgetCloseRequest() noexcept { g_closeRequested.store(false, std::memory_order_relaxed); }

void StopWhenCloseRequested() {
  if (CloseRequested()) throw EClosing();
}

}  // namespace SimExe
