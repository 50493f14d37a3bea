/*
 * Keeps the edit's text; SetText calls Notify before raising OnChange, while TextEdited takes text
 * from the user's side and raises OnChange alone. Equal text stops both, so a handler setting the
 * same text again cannot loop.
 */
#include "platform/ui/Edit.h"

#include "platform/ui/Application.h"

namespace platform::ui {

TEdit::TEdit() {
  SetBounds(0, 0, 121, 21);
  SetColor(clWindow);
}

void TEdit::SetText(const std::string& text) {
  if (text == m_text) return;
  m_text = text;
  Notify(TChange::Text);
  if (OnChange) Application().Dispatch([&] { OnChange(this); });
}

char TEdit::KeyPress(char key) {
  if (OnKeyPress) Application().Dispatch([&] { OnKeyPress(this, key); });
  return key;
}

void TEdit::TextEdited(const std::string& text) {
  if (text == m_text) return;
  m_text = text;
  if (OnChange) Application().Dispatch([&] { OnChange(this); });
}

}  // namespace platform::ui
