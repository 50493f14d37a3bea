#include "platform/ui/MessageBox.h"

namespace platform::ui {

TMessageBoxRequest MessageBoxRequestFromFlags(const std::string& text, const std::string& caption, unsigned flags) {
  TMessageBoxRequest request;
  request.Caption = caption;
  request.Text = text;
  switch (flags & 0xF0) {
    case MB_ICONERROR: request.Kind = TMsgKind::Error; break;
    case MB_ICONQUESTION: request.Kind = TMsgKind::Question; break;
    case MB_ICONWARNING: request.Kind = TMsgKind::Warning; break;
    default: request.Kind = TMsgKind::Information; break;
  }
  if ((flags & 0xF) == MB_YESNO) {
    request.Buttons = TMsgButtons::YesNo;
    request.Default = (flags & MB_DEFBUTTON2) ? TMsgResult::No : TMsgResult::Yes;
  } else {
    request.Buttons = TMsgButtons::Ok;
    request.Default = TMsgResult::Ok;
  }
  return request;
}

int MessageBoxResultId(TMsgResult result) {
  switch (result) {
    case TMsgResult::Yes: return IDYES;
    case TMsgResult::No: return IDNO;
    case TMsgResult::Ok: break;
  }
  return IDOK;
}

std::string ErrorBoxText(const std::string& message) {
  // The comparison is on the byte value, so letters, digits and closing
  // brackets get a full stop while "." and "!" (which sort before it) do not.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.')) {
    return message + ".";
  }
  return message;
}

}  // namespace platform::ui
