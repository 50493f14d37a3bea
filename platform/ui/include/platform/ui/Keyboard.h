#pragma once

namespace platform::ui {

constexpr int VK_CONTROL = 0x11;

// The state of a key for the message being handled: negative while the key
// is down. Only VK_CONTROL is tracked; other keys read as up.
short GetKeyState(int virtualKey);

}  // namespace platform::ui
