#pragma once

#include "platform/ui/Control.h"

namespace platform::ui {

class TButton : public TControl {
 public:
  const char* Kind() const override { return "Button"; }
  // A form shown modally closes with this result when the button is clicked.
  int ModalResult() const { return m_modalResult; }
  void SetModalResult(int result) { m_modalResult = result; }
  // Enter on the form clicks the default button, Esc the cancel button.
  bool Default() const { return m_default; }
  void SetDefault(bool isDefault);
  bool Cancel() const { return m_cancel; }
  void SetCancel(bool isCancel) { m_cancel = isCancel; }
  void Click() override;

 private:
  int m_modalResult = 0;
  bool m_default = false;
  bool m_cancel = false;
};

}  // namespace platform::ui
