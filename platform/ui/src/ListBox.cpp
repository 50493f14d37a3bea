/*
 * Keeps the lines and the selected index of a list, where -1 means no selection.
 */
#include "platform/ui/ListBox.h"

#include <algorithm>

#include "platform/ui/Application.h"

namespace platform::ui {

TListBox::TListBox() {
  SetBounds(0, 0, 121, 97);
  SetColor(clWindow);
}

void TListBox::Add(const std::string& line) {
  m_items.push_back(line);
  Notify(TChange::ItemsAppended);
}

void TListBox::Clear() {
  m_items.clear();
  m_itemIndex = -1;
  Notify(TChange::Items);
}

void TListBox::SetItemIndex(int index) {
  // An index out of range clears the selection: with three items, 3 becomes -1.
  if (index < -1 || index >= Count()) index = -1;
  if (index == m_itemIndex) return;
  m_itemIndex = index;
  Notify(TChange::ItemIndex);
}

void TListBox::UserSelect(int index) {
  // The click follows even if the index did not change, unlike a plain SetItemIndex.
  SetItemIndex(index);
  Click();
}

void TListBox::UserReselect() {
  if (m_itemIndex >= 0) Click();
}

void TListBox::SetItemHeight(int height) {
  m_itemHeight = std::max(1, height);
  Notify(TChange::Style);
}

void TListBox::SetScrollWidth(int width) {
  m_scrollWidth = std::max(0, width);
  Notify(TChange::ScrollWidth);
}

}  // namespace platform::ui
