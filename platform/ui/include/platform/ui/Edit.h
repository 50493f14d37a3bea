#pragma once

#include <functional>
#include <string>

#include "platform/ui/Control.h"

namespace platform::ui {

// The key is an 8-bit character; a handler that sets it to 0 swallows it.
using TKeyPressEvent = std::function<void(TObject* sender, char& key)>;

// A one-line text box.
class TEdit : public TControl {
 public:
  TEdit();
  const char* Kind() const override { return "Edit"; }
  const std::string& Text() const { return m_text; }
  void SetText(const std::string& text);
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnChange;

  // A typed key, through OnKeyPress; answers the key that is left (0 when
  // swallowed). Enter is 13, Backspace 8.
  char KeyPress(char key);
  // What the user's typing made of the text.
  void TextEdited(const std::string& text);

 private:
  std::string m_text;
};

}  // namespace platform::ui
