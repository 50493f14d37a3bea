#include "platform/ui/Keyboard.h"

#include "platform/ui/Application.h"

namespace platform::ui {

short GetKeyState(int virtualKey) {
  if (virtualKey != VK_CONTROL || !HasApplication()) return 0;
  // The high bit set, as the platform reports a key that is down.
  return Application().ControlKeyDown() ? static_cast<short>(0x8000 | 1) : 0;
}

}  // namespace platform::ui
