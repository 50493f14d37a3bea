#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/ui/Backend.h"
#include "platform/ui/Color.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

namespace platform::ui {

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* sender)>;

class TWinControl;
class TForm;

// Something a container owns: controls, and components that draw nothing
// (timers).
class TComponent : public TObject {
 public:
  const std::string& Name() const { return m_name; }
  void SetName(std::string name) { m_name = std::move(name); }

 private:
  std::string m_name;
};

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// A visible element at a place in its parent's client area.
class TControl : public TComponent {
 public:
  TControl() = default;
  ~TControl() override;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  // The peer factory name of this control's class.
  virtual const char* Kind() const = 0;

  TWinControl* Parent() const { return m_parent; }
  // The form this control sits on (itself for a form).
  TForm* Form();

  int Left() const { return m_bounds.Left; }
  int Top() const { return m_bounds.Top; }
  int Width() const { return m_bounds.Width(); }
  int Height() const { return m_bounds.Height(); }
  TRect BoundsRect() const { return m_bounds; }
  void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
  void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
  void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
  void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
  virtual void SetBounds(int left, int top, int width, int height);

  TAlign Align() const { return m_align; }
  void SetAlign(TAlign align);

  bool Visible() const { return m_visible; }
  virtual void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible together with every parent.
  bool Showing() const;

  bool Enabled() const { return m_enabled; }
  void SetEnabled(bool enabled);

  const std::string& Caption() const { return m_caption; }
  virtual void SetCaption(const std::string& caption);

  const std::string& Hint() const { return m_hint; }
  void SetHint(const std::string& hint);
  bool ShowHint() const { return m_showHint; }
  void SetShowHint(bool show);

  TColor Color() const { return m_color; }
  void SetColor(TColor color);

  const TFont& Font() const { return m_font; }
  virtual void SetFont(const TFont& font);
  void SetFontColor(TColor color);

  TCursor Cursor() const { return m_cursor; }
  void SetCursor(TCursor cursor);

  // Events; each runs through the application's dispatcher.
  TNotifyEvent OnClick;
  TNotifyEvent OnResize;
  // What a user's click does; back ends and tests call it.
  virtual void Click();

  // Pixel width of a text in this control's font.
  int TextWidth(const std::string& text) const;

  ControlPeer* Peer() const { return m_peer.get(); }
  // Makes this control's peer and its children's, parents first.
  virtual void CreatePeers(Backend& backend);
  virtual void DestroyPeers();

 protected:
  void Notify(TChange what);
  // Called after the size changed, before the parent is told.
  virtual void Resized() {}

 private:
  friend class TWinControl;
  TWinControl* m_parent = nullptr;
  TRect m_bounds;
  TAlign m_align = TAlign::alNone;
  bool m_visible = true;
  bool m_enabled = true;
  std::string m_caption;
  std::string m_hint;
  bool m_showHint = false;
  TColor m_color = clBtnFace;
  TFont m_font;
  TCursor m_cursor = TCursor::crDefault;
  std::unique_ptr<ControlPeer> m_peer;
};

// A control that holds other controls and lays out the docked ones.
class TWinControl : public TControl {
 public:
  ~TWinControl() override;

  // Makes a child owned by this container: controls are placed in it,
  // other components (timers) are only kept.
  template <typename T, typename... Args>
  T* Add(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = owned.get();
    if constexpr (std::is_base_of_v<TControl, T>) {
      Adopt(std::unique_ptr<TControl>(std::move(owned)));
    } else {
      m_components.push_back(std::move(owned));
    }
    return raw;
  }

  const std::vector<std::unique_ptr<TControl>>& Controls() const { return m_children; }
  // A child or grandchild by name, or null.
  TControl* FindControl(const std::string& name) const;

  // The client area inside the frame, relative to the control itself.
  virtual TRect ClientRect() const;
  int ClientWidth() const { return ClientRect().Width(); }
  int ClientHeight() const { return ClientRect().Height(); }

  // Space kept free inside the client area on every side.
  int BorderWidth() const { return m_borderWidth; }
  void SetBorderWidth(int width);

  // Docks the visible aligned children: top, bottom, left, right, client.
  void Realign();

  void SetBounds(int left, int top, int width, int height) override;
  void CreatePeers(Backend& backend) override;
  void DestroyPeers() override;

 private:
  void Adopt(std::unique_ptr<TControl> child);

  std::vector<std::unique_ptr<TControl>> m_children;
  std::vector<std::unique_ptr<TComponent>> m_components;
  int m_borderWidth = 0;
  bool m_aligning = false;
};

}  // namespace platform::ui
