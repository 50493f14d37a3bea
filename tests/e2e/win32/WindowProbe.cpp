// window-probe TITLE: reports, from outside the reader's process, where the
// browser control's window lies in the reader's window of that title. The
// control's own window ("Shell Embedding") lies in the view's window, in
// the pane, in the page area. Prints the control's window and the page
// area's client area in screen coordinates, and whether the page area is
// inside the main window; exit code 1 when no such window or control is
// there.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

HWND FindControl(HWND top) {
  HWND found = nullptr;
  EnumChildWindows(
      top,
      [](HWND window, LPARAM data) -> BOOL {
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        if (std::wcscmp(name, L"Shell Embedding") != 0) return TRUE;
        *reinterpret_cast<HWND*>(data) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

void Print(const char* what, RECT r) { std::printf("%s %ld %ld %ld %ld\n", what, r.left, r.top, r.right, r.bottom); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window-probe TITLE\n");
    return 2;
  }
  const int size = MultiByteToWideChar(CP_UTF8, 0, argv[1], -1, nullptr, 0);
  std::wstring title(static_cast<std::size_t>(size > 0 ? size : 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, argv[1], -1, title.data(), size);
  HWND top = FindWindowW(nullptr, title.c_str());
  if (!top) {
    std::printf("no window\n");
    return 1;
  }
  HWND control = FindControl(top);
  if (!control) {
    std::printf("no control\n");
    return 1;
  }
  HWND area = GetParent(GetParent(GetParent(control)));
  RECT controlRect;
  GetWindowRect(control, &controlRect);
  RECT areaRect{};
  if (area) {
    GetClientRect(area, &areaRect);
    MapWindowPoints(area, nullptr, reinterpret_cast<POINT*>(&areaRect), 2);
  }
  Print("control", controlRect);
  Print("area", areaRect);
  std::printf("visible %d\n", IsWindowVisible(control) ? 1 : 0);
  std::printf("in-main %d\n", area && area != top && IsChild(top, area) ? 1 : 0);
  return 0;
}
