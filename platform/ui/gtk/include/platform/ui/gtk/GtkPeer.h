#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Backend.h"
#include "platform/ui/Control.h"

// The GTK side of the window framework, for other platform libraries that
// bring a widget of their own (the web view): subclass GtkWidgetPeer with
// the widget, register a factory for the control's kind with
// GtkBackend::RegisterPeerFactory, and the widget is placed at the model's
// coordinates and follows its bounds, visibility and enabled state.

namespace platform::ui::gtk {

// Owns one reference to a GObject.
template <typename T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  explicit GObjectPtr(T* object) : m_object(object) {}
  ~GObjectPtr() { Reset(); }
  GObjectPtr(const GObjectPtr&) = delete;
  GObjectPtr& operator=(const GObjectPtr&) = delete;
  GObjectPtr(GObjectPtr&& other) noexcept : m_object(other.m_object) { other.m_object = nullptr; }
  T* Get() const { return m_object; }
  void Reset(T* object = nullptr) {
    if (m_object) g_object_unref(m_object);
    m_object = object;
  }

 private:
  T* m_object = nullptr;
};

class GtkWidgetPeer : public ControlPeer {
 public:
  // Takes the widget, floating or not, and keeps a reference to it.
  GtkWidgetPeer(TControl& control, GtkWidget* widget);
  ~GtkWidgetPeer() override;
  GtkWidgetPeer(const GtkWidgetPeer&) = delete;
  GtkWidgetPeer& operator=(const GtkWidgetPeer&) = delete;

  TControl& Control() const { return m_control; }
  // The outermost widget, the one placed in the parent's container.
  GtkWidget* Widget() const { return m_widget; }
  // Where children go: a GtkLayout for windowed controls, else null.
  virtual GtkWidget* Container() const { return nullptr; }

  // Puts the widget into the parent's container and mirrors everything;
  // factories call it once the peer is made.
  virtual void Attach();
  void Changed(TChange what) override;

 protected:
  // What a kind mirrors beyond bounds, visibility, enabled state, hint and
  // style sheet.
  virtual void Update(TChange /*what*/) {}
  // Whether the widget is shown; by default when the control is visible.
  virtual bool WidgetVisible() const;
  // The widget that gets font and colours.
  virtual GtkWidget* StyledWidget() const { return m_widget; }
  // The style sheet body for StyledWidget(); by default the font and the
  // text colour.
  virtual std::string Css() const;
  std::string FontCss() const;
  std::string BackgroundCss() const;
  void ApplyCss();
  void Place();
  void ApplyCursor();
  // An inner widget whose signals reach this peer: they are cut when the
  // peer goes.
  void Track(GtkWidget* inner) { m_inner.push_back(inner); }

 private:
  std::vector<GtkWidget*> m_inner;
  TControl& m_control;
  GtkWidget* m_widget;
  GObjectPtr<GtkCssProvider> m_css;
};

// Makes a peer and attaches it: the body of a peer factory.
template <typename P>
std::unique_ptr<ControlPeer> MakePeer(TControl& control) {
  auto peer = std::make_unique<P>(control);
  peer->Attach();
  return peer;
}

// The container widget of a windowed control (a form or a panel), or null
// when it has no GTK peer.
GtkWidget* ContainerWidget(TWinControl& control);
// The outer widget of a control's peer, or null.
GtkWidget* ControlWidget(TControl& control);
// "#rrggbb" of a model colour in the current palette.
std::string CssColor(TColor color);

}  // namespace platform::ui::gtk
