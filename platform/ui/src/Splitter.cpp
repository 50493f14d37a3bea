/*
 * Resizes the docked control beside the splitter when the splitter is moved. MoveTo finds that
 * neighbour by its touching edge, turns the wanted position into a size, limits it, applies it and
 * raises OnMoved.
 */
#include "platform/ui/Splitter.h"

#include <algorithm>

#include "platform/ui/Application.h"

namespace platform::ui {

TSplitter::TSplitter() {
  SetBounds(0, 0, 3, 100);
  SetAlign(TAlign::alLeft);
  SetCursor(TCursor::crHSplit);
}

void TSplitter::SetBeveled(bool beveled) {
  m_beveled = beveled;
  Notify(TChange::Style);
}

TControl* TSplitter::Neighbour() const {
  TWinControl* parent = Parent();
  if (!parent) return nullptr;
  // The nearest visible control docked to the same side whose far edge
  // touches the splitter.
  for (const auto& child : parent->Controls()) {
    TControl* c = child.get();
    if (c == this || !c->Visible() || c->Align() != Align()) continue;
    if (Align() == TAlign::alLeft && c->Left() + c->Width() == Left()) return c;
    if (Align() == TAlign::alRight && c->Left() == Left() + Width()) return c;
    if (Align() == TAlign::alTop && c->Top() + c->Height() == Top()) return c;
    if (Align() == TAlign::alBottom && c->Top() == Top() + Height()) return c;
  }
  return nullptr;
}

void TSplitter::MoveTo(int position) {
  TControl* neighbour = Neighbour();
  TWinControl* parent = Parent();
  // With nothing docked against the splitter there is nothing to resize, and OnMoved is not
  // raised.
  if (!neighbour || !parent) return;
  const bool horizontal = Align() == TAlign::alLeft || Align() == TAlign::alRight;
  const int parentExtent = horizontal ? parent->ClientWidth() : parent->ClientHeight();
  int size = 0;
  switch (Align()) {
    case TAlign::alLeft: size = position - neighbour->Left(); break;
    // Here the neighbour's far edge stays fixed: left 200, width 100, position 180 and a splitter
    // 3 wide give 300 - 180 - 3 = 117.
    case TAlign::alRight: size = neighbour->Left() + neighbour->Width() - position - Width(); break;
    case TAlign::alTop: size = position - neighbour->Top(); break;
    case TAlign::alBottom: size = neighbour->Top() + neighbour->Height() - position - Height(); break;
    default: return;
  }
  // The rest of the parent keeps at least MinSize too, unless that leaves
  // the neighbour below its own minimum.
  const int room = parentExtent - (horizontal ? Width() : Height());
  // In a parent 300 wide with a splitter of 3 and a minimum of 30, the size stays within 30 to
  // 267. The inner max keeps the upper bound from falling below the lower, which std::clamp
  // requires.
  size = std::clamp(size, m_minSize, std::max(m_minSize, room - m_minSize));
  if (horizontal) {
    neighbour->SetWidth(size);
  } else {
    neighbour->SetHeight(size);
  }
  if (OnMoved) Application().Dispatch([&] { OnMoved(this); });
}

}  // namespace platform::ui
