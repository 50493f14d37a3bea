#pragma once

#include <string>

namespace platform::ui {

enum class TMsgKind { Information, Warning, Error, Question };
enum class TMsgButtons { Ok, YesNo };
enum class TMsgResult { Ok, Yes, No };

struct TMessageBoxRequest {
  std::string Caption;
  std::string Text;
  TMsgKind Kind = TMsgKind::Information;
  TMsgButtons Buttons = TMsgButtons::Ok;
  TMsgResult Default = TMsgResult::Ok;
};

// The flags and answers of the platform's message box call.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONSTOP = MB_ICONERROR;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_DEFBUTTON2 = 0x100;
constexpr int IDOK = 1;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Turns message box flags into a request; the default answer is the first
// button unless MB_DEFBUTTON2 names the second.
TMessageBoxRequest MessageBoxRequestFromFlags(const std::string& text, const std::string& caption, unsigned flags);
int MessageBoxResultId(TMsgResult result);

// The error box's text: the message with a full stop added when its last
// character sorts after ".".
std::string ErrorBoxText(const std::string& message);

}  // namespace platform::ui
