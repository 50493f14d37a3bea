#pragma once

#include "platform/ui/Control.h"

namespace platform::ui {

// A bar between a docked control and the rest of its parent; dragging it
// resizes that control.
class TSplitter : public TControl {
 public:
  TSplitter();
  const char* Kind() const override { return "Splitter"; }
  int MinSize() const { return m_minSize; }
  void SetMinSize(int size) { m_minSize = size; }
  bool AutoSnap() const { return m_autoSnap; }
  void SetAutoSnap(bool snap) { m_autoSnap = snap; }
  bool Beveled() const { return m_beveled; }
  void SetBeveled(bool beveled);

  // The control the splitter resizes: the visible sibling docked on the
  // same side just before it.
  TControl* Neighbour() const;
  // Moves the splitter so that its neighbour is as large as the position
  // allows (no smaller than MinSize, leaving MinSize for the rest), then
  // runs OnMoved.
  void MoveTo(int position);
  TNotifyEvent OnMoved;

 private:
  int m_minSize = 30;
  bool m_autoSnap = true;
  bool m_beveled = false;
};

}  // namespace platform::ui
