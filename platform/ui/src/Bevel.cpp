/*
 * Stores a bevel's shape and reports a style change, even for an equal shape.
 */
#include "platform/ui/Bevel.h"

namespace platform::ui {

void TBevel::SetShape(TBevelShape shape) {
  m_shape = shape;
  Notify(TChange::Style);
}

}  // namespace platform::ui
