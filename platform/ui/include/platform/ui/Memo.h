/*
 * A multi-line text control that holds its text as a list of lines, together with settings for how
 * it looks and takes keys. Lines are added one at a time or cleared together, and Text joins them
 * for callers that want one string.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/ui/Control.h"

namespace platform::ui {

enum class TAlignment { taLeftJustify, taCenter, taRightJustify };

// Multi-line text; the reader windows use it read-only.
class TMemo : public TControl {
 public:
  TMemo();
  // A back end finds the peer factory by this exact string, so the two must match.
  const char* Kind() const override { return "Memo"; }
  // This refers to the memo's own list; copy it to keep the lines past a later change.
  const std::vector<std::string>& Lines() const { return m_lines; }
  void Add(const std::string& line);
  void Clear();
  // The lines joined with line breaks.
  std::string Text() const;

  bool ReadOnly() const { return m_readOnly; }
  void SetReadOnly(bool readOnly);
  TAlignment Alignment() const { return m_alignment; }
  void SetAlignment(TAlignment alignment);
  bool Bordered() const { return m_bordered; }
  void SetBordered(bool bordered);
  bool VerticalScrollBar() const { return m_vscroll; }
  void SetVerticalScrollBar(bool on);
  bool TabStop() const { return m_tabStop; }
  // Stores the flag without a Notify, so a peer is not told of the change.
  void SetTabStop(bool on) { m_tabStop = on; }
  bool WantReturns() const { return m_wantReturns; }
  void SetWantReturns(bool on) { m_wantReturns = on; }

 private:
  std::vector<std::string> m_lines;
  bool m_readOnly = false;
  TAlignment m_alignment = TAlignment::taLeftJustify;
  bool m_bordered = true;
  bool m_vscroll = false;
  bool m_tabStop = true;
  bool m_wantReturns = true;
};

}  // namespace platform::ui
