/*
 * Sets the form's modal result before OnClick runs, so the handler can still change it; a disabled
 * button does neither.
 */
#include "platform/ui/Button.h"

#include "platform/ui/Application.h"
#include "platform/ui/Form.h"

namespace platform::ui {

void TButton::SetDefault(bool isDefault) {
  m_default = isDefault;
  Notify(TChange::Style);
}

void TButton::Click() {
  if (!Enabled()) return;
  if (m_modalResult != mrNone) {
    if (TForm* form = Form()) form->SetModalResult(m_modalResult);
  }
  TControl::Click();
}

}  // namespace platform::ui
