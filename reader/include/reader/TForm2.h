#pragma once

#include "platform/ui/Bevel.h"
#include "platform/ui/Button.h"
#include "platform/ui/Form.h"
#include "platform/ui/Memo.h"

namespace Unit2 {

// The About dialog: made hidden at start-up and shown on request, its
// caption, text and button caption filled before each showing.
class TForm2 : public platform::ui::TForm {
 public:
  TForm2();

  platform::ui::TBevel* Bevel1;
  platform::ui::TMemo* aboutms;
  platform::ui::TBevel* Bevel8;
  platform::ui::TButton* Button1;
};

// The About dialog among the application's forms; raises std::logic_error
// when it has not been made.
TForm2& Form2();

}  // namespace Unit2
