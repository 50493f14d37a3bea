/*
 * Stores the outer bevel and announces it as a style change.
 */
#include "platform/ui/Panel.h"

namespace platform::ui {

void TPanel::SetBevelOuter(TBevelCut bevel) {
  m_bevelOuter = bevel;
  Notify(TChange::Style);
}

}  // namespace platform::ui
