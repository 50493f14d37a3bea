#pragma once

#include <string>
#include <vector>

#include "platform/ui/Control.h"

namespace platform::ui {

// A single-selection list of text lines.
class TListBox : public TControl {
 public:
  TListBox();
  const char* Kind() const override { return "ListBox"; }

  const std::vector<std::string>& Items() const { return m_items; }
  int Count() const { return static_cast<int>(m_items.size()); }
  // Adds a line at the end; a peer adds one row for it, whatever the
  // number of lines already there.
  void Add(const std::string& line);
  void Clear();

  // -1 when no line is selected.
  int ItemIndex() const { return m_itemIndex; }
  void SetItemIndex(int index);
  // The user selected a line (mouse or arrow keys): OnClick follows.
  void UserSelect(int index);
  // The user clicked the line that is already selected: OnClick follows
  // again, so that the line's action can be repeated.
  void UserReselect();

  int ItemHeight() const { return m_itemHeight; }
  void SetItemHeight(int height);
  // Width in pixels that the lines can be scrolled over horizontally.
  int ScrollWidth() const { return m_scrollWidth; }
  void SetScrollWidth(int width);

 private:
  std::vector<std::string> m_items;
  int m_itemIndex = -1;
  int m_itemHeight = 13;
  int m_scrollWidth = 0;
};

}  // namespace platform::ui
