#pragma once

#include <string>

#include "platform/ui/Bitmap.h"
#include "platform/ui/Form.h"
#include "platform/ui/win32/Win32Backend.h"
#include "platform/ui/win32/Win32Peer.h"

namespace platform::ui::win32 {

// The application's back end, which the peers live in.
Win32Backend& TheBackend();

// The window styles of a form's border: only a sizeable border resizes and
// maximises, a single border minimises, a dialog border neither; the
// system menu brings the close box.
struct FormStyles {
  DWORD Style = 0;
  DWORD ExStyle = 0;
};
FormStyles FormWindowStyles(TBorderStyle border, TBorderIcons icons);

// Draws a bitmap at x, y scaled to width by height, its transparent pixels
// (alpha 0) showing background.
void DrawBitmap(HDC dc, int x, int y, int width, int height, const TBitmap& bitmap, COLORREF background);

// Draws a text in a rectangle with the font and colour, on the background
// already there.
void DrawTextIn(HDC dc, const std::string& text, RECT rect, UINT format, HFONT font, COLORREF color);

// Shows the text as the window's tool tip, or none when it is empty.
void SetToolTip(HWND window, const std::string& text);

// The cursor a control asks for, or null for the class's own.
HCURSOR CursorOf(TCursor cursor, bool vertical = false);

}  // namespace platform::ui::win32
