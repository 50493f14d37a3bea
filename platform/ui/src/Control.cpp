/*
 * Holds the model side of controls: setters store a value and tell the peer through Notify, which
 * does nothing while there is no peer. Containers own their children, create and destroy peers
 * down the tree, and dock aligned children in Realign. A change of a docked child's bounds,
 * alignment or visibility leads back to the parent's Realign, and m_aligning stops that from
 * recursing.
 */
#include "platform/ui/Control.h"

#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/ui/Form.h"

namespace platform::ui {

// The peer goes first, while this class's fields still exist; the parts of derived classes are
// already gone by then.
TControl::~TControl() { m_peer.reset(); }

// Climbs to the topmost parent; the answer is null when that is not a form, as for a control not
// yet adopted.
TForm* TControl::Form() {
  TControl* control = this;
  while (control->m_parent) control = control->m_parent;
  return dynamic_cast<TForm*>(control);
}

void TControl::Notify(TChange what) {
  if (m_peer) m_peer->Changed(what);
}

void TControl::SetBounds(int left, int top, int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  const TRect bounds{left, top, left + width, top + height};
  // Equal bounds end here, so a repeated layout pass causes no notices and no OnResize.
  if (bounds == m_bounds) return;
  const bool resized = bounds.Width() != m_bounds.Width() || bounds.Height() != m_bounds.Height();
  m_bounds = bounds;
  Notify(TChange::Bounds);
  if (resized) {
    Resized();
    if (OnResize && HasApplication()) Application().Dispatch([&] { OnResize(this); });
  }
  // A docked control that changes size shifts its siblings. When the parent's own layout made this
  // call, its Realign returns at once.
  if (m_parent && m_align != TAlign::alNone && m_visible) m_parent->Realign();
}

void TControl::SetAlign(TAlign align) {
  if (align == m_align) return;
  m_align = align;
  if (m_parent) m_parent->Realign();
}

void TControl::SetVisible(bool visible) {
  if (visible == m_visible) return;
  m_visible = visible;
  Notify(TChange::Visible);
  // Needed both ways: layout skips hidden children, so hiding frees the space and showing claims
  // it again.
  if (m_parent && m_align != TAlign::alNone) m_parent->Realign();
}

// True only if this control and every parent up to the top are visible.
bool TControl::Showing() const {
  for (const TControl* control = this; control; control = control->m_parent) {
    if (!control->m_visible) return false;
  }
  return true;
}

void TControl::SetEnabled(bool enabled) {
  if (enabled == m_enabled) return;
  m_enabled = enabled;
  Notify(TChange::Enabled);
}

void TControl::SetCaption(const std::string& caption) {
  if (caption == m_caption) return;
  m_caption = caption;
  Notify(TChange::Caption);
}

void TControl::SetHint(const std::string& hint) {
  m_hint = hint;
  Notify(TChange::Hint);
}

void TControl::SetShowHint(bool show) {
  m_showHint = show;
  Notify(TChange::Hint);
}

void TControl::SetColor(TColor color) {
  m_color = color;
  Notify(TChange::Color);
}

void TControl::SetFont(const TFont& font) {
  m_font = font;
  Notify(TChange::Font);
}

void TControl::SetFontColor(TColor color) {
  TFont font = m_font;
  font.Color = color;
  // Goes through the virtual SetFont, so that an override such as TLabel's sees a colour change
  // too.
  SetFont(font);
}

void TControl::SetCursor(TCursor cursor) {
  m_cursor = cursor;
  Notify(TChange::Cursor);
}

void TControl::Click() {
  if (!m_enabled || !OnClick) return;
  Application().Dispatch([&] { OnClick(this); });
}

int TControl::TextWidth(const std::string& text) const {
  return Application().GetBackend().TextWidth(m_font, text);
}

void TControl::CreatePeers(Backend& backend) {
  // An existing peer is kept, so calling this again is harmless.
  if (!m_peer) m_peer = backend.CreatePeer(*this);
}

void TControl::DestroyPeers() { m_peer.reset(); }

TWinControl::~TWinControl() {
  // Children go first, so that their widgets leave the container's widget
  // while it still exists.
  while (!m_children.empty()) m_children.pop_back();
  m_components.clear();
}

void TWinControl::Adopt(std::unique_ptr<TControl> child) {
  TControl* raw = child.get();
  raw->m_parent = this;
  m_children.push_back(std::move(child));
  // A container that already has its peer gives the newcomer one now; otherwise the child gets it
  // when CreatePeers walks the tree.
  if (Peer() && HasApplication()) raw->CreatePeers(Application().GetBackend());
  if (raw->Align() != TAlign::alNone) Realign();
}

// Searches depth first: a child's whole subtree comes before its next sibling, and the first match
// wins. The container itself is not tested.
TControl* TWinControl::FindControl(const std::string& name) const {
  for (const auto& child : m_children) {
    if (child->Name() == name) return child.get();
    if (auto* container = dynamic_cast<TWinControl*>(child.get())) {
      if (TControl* found = container->FindControl(name)) return found;
    }
  }
  return nullptr;
}

TRect TWinControl::ClientRect() const { return TRect{0, 0, Width(), Height()}; }

void TWinControl::SetBorderWidth(int width) {
  m_borderWidth = std::max(0, width);
  Realign();
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
  // Compared before the base call, which overwrites the old size.
  const bool resized = width != Width() || height != Height();
  TControl::SetBounds(left, top, width, height);
  if (resized) Realign();
}

// Hands out the client area inside the border in a fixed order: top, bottom, left, right, then
// client. In a 200 by 100 area with no border, a top child 20 high gets the full width, a left
// child 50 wide then gets 80 of height from y 20, and a client child gets 150 by 80 at (50, 20).
// Several client children all get the same rectangle.
void TWinControl::Realign() {
  if (m_aligning) return;
  m_aligning = true;
  TRect area = ClientRect();
  area.Left += m_borderWidth;
  area.Top += m_borderWidth;
  area.Right -= m_borderWidth;
  area.Bottom -= m_borderWidth;

  auto docked = [&](TAlign align) {
    std::vector<TControl*> list;
    for (const auto& child : m_children) {
      if (child->Visible() && child->Align() == align) list.push_back(child.get());
    }
    // Controls docked to the same side keep their order along that side;
    // equal places keep the order in which they were made.
    auto key = [align](const TControl* c) {
      switch (align) {
        case TAlign::alTop: return c->Top();
        // Negated so that the child nearest the edge sorts first: bottoms at 100 and 80 give -100
        // and -80.
        case TAlign::alBottom: return -(c->Top() + c->Height());
        case TAlign::alLeft: return c->Left();
        case TAlign::alRight: return -(c->Left() + c->Width());
        default: return 0;
      }
    };
    std::stable_sort(list.begin(), list.end(), [&](const TControl* a, const TControl* b) { return key(a) < key(b); });
    return list;
  };

  for (TControl* c : docked(TAlign::alTop)) {
    c->SetBounds(area.Left, area.Top, area.Width(), c->Height());
    // The limit stops the area at zero height: a child 120 high in 100 leaves nothing, not -20.
    area.Top = std::min(area.Bottom, area.Top + c->Height());
  }
  for (TControl* c : docked(TAlign::alBottom)) {
    c->SetBounds(area.Left, area.Bottom - c->Height(), area.Width(), c->Height());
    area.Bottom = std::max(area.Top, area.Bottom - c->Height());
  }
  for (TControl* c : docked(TAlign::alLeft)) {
    c->SetBounds(area.Left, area.Top, c->Width(), area.Height());
    area.Left = std::min(area.Right, area.Left + c->Width());
  }
  for (TControl* c : docked(TAlign::alRight)) {
    c->SetBounds(area.Right - c->Width(), area.Top, c->Width(), area.Height());
    area.Right = std::max(area.Left, area.Right - c->Width());
  }
  for (TControl* c : docked(TAlign::alClient)) {
    c->SetBounds(area.Left, area.Top, area.Width(), area.Height());
  }
  m_aligning = false;
}

void TWinControl::CreatePeers(Backend& backend) {
  TControl::CreatePeers(backend);
  // The container's own peer is made before those of its children; DestroyPeers goes the opposite
  // way, last child first and the container at the end.
  for (const auto& child : m_children) child->CreatePeers(backend);
}

void TWinControl::DestroyPeers() {
  for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) (*it)->DestroyPeers();
  TControl::DestroyPeers();
}

}  // namespace platform::ui
