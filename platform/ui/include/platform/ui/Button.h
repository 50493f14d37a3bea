#pragma once

#include "platform/ui/Control.h"

namespace platform::ui {

class TButton : public TControl {
 public:
  const char* Kind() const override { return "Button"; }
  // A form shown modally closes with this result when the button is clicked.
  int ModalResult() const { return m_modalResult; }
  void SetModalResult(int result) { m_modalResult = result; }
  void Click() override;

 private:
  int m_modalResult = 0;
};

}  // namespace platform::ui
