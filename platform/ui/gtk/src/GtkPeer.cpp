/*
 * Ties a control of the model to its GTK widget. Attach places the widget, mirrors the control's
 * state once and shows it; from then on Changed carries each single change across, doing the
 * common part itself and passing the change on to the subclass's Update. Fonts and colours go
 * through a style sheet that is rebuilt as a whole. The free functions at the end lead from a
 * control to its widget, and Place relies on them to find the parent's container.
 */
#include "platform/ui/gtk/GtkPeer.h"

#include <cstdio>

#include "platform/ui/Application.h"

namespace platform::ui::gtk {

GtkWidgetPeer::GtkWidgetPeer(TControl& control, GtkWidget* widget) : m_control(control), m_widget(widget) {
  // Takes over a floating reference or adds one to a widget already owned, so in both cases
  // exactly one reference is the peer's to drop.
  g_object_ref_sink(m_widget);
  if (!control.Name().empty()) gtk_widget_set_name(m_widget, control.Name().c_str());
}

GtkWidgetPeer::~GtkWidgetPeer() {
  // Nothing may reach the model once the peer goes.
  g_signal_handlers_disconnect_matched(m_widget, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
  for (GtkWidget* inner : m_inner) {
    g_signal_handlers_disconnect_matched(inner, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
  }
  // Destroying takes the widget out of its container, which drops the container's reference; the
  // peer's own keeps the pointer valid until the unref.
  gtk_widget_destroy(m_widget);
  g_object_unref(m_widget);
}

// Not part of the constructor, because Update, Css and WidgetVisible are virtual and would not
// reach the subclass from there.
void GtkWidgetPeer::Attach() {
  // A cursor can be set only on a GdkWindow, which exists from realization on, so it is applied
  // then.
  g_signal_connect_swapped(m_widget, "realize", G_CALLBACK(+[](GtkWidgetPeer* self) { self->ApplyCursor(); }), this);
  Place();
  ApplyCss();
  Changed(TChange::Enabled);
  Changed(TChange::Hint);
  for (TChange what : {TChange::Caption, TChange::Picture, TChange::Items, TChange::ItemIndex, TChange::ScrollWidth,
                       TChange::Text, TChange::Style}) {
    Update(what);
  }
  // Shown last, when size, style and contents are already in place.
  Changed(TChange::Visible);
}

void GtkWidgetPeer::Changed(TChange what) {
  switch (what) {
    case TChange::Bounds: Place(); break;
    case TChange::Visible: gtk_widget_set_visible(m_widget, WidgetVisible()); break;
    case TChange::Enabled: gtk_widget_set_sensitive(m_widget, m_control.Enabled()); break;
    case TChange::Hint:
      gtk_widget_set_tooltip_text(m_widget, m_control.ShowHint() && !m_control.Hint().empty()
                                                ? m_control.Hint().c_str()
                                                : nullptr);
      break;
    case TChange::Color:
    case TChange::Font: ApplyCss(); break;
    case TChange::Cursor: ApplyCursor(); break;
    default: break;
  }
  // Runs for every change, after the common part, so a subclass sees the widget already updated.
  Update(what);
}

bool GtkWidgetPeer::WidgetVisible() const { return m_control.Visible(); }

void GtkWidgetPeer::Place() {
  TWinControl* parent = m_control.Parent();
  // A control without a parent, or whose parent has no container widget, is left where it is.
  if (!parent) return;
  GtkWidget* container = ContainerWidget(*parent);
  if (!container) return;
  const int w = m_control.Width();
  const int h = m_control.Height();
  gtk_widget_set_size_request(m_widget, w, h);
  // The first call puts the widget into the layout; later ones only move it, since a widget that
  // has a parent cannot be put again.
  if (gtk_widget_get_parent(m_widget) != container) {
    gtk_layout_put(GTK_LAYOUT(container), m_widget, m_control.Left(), m_control.Top());
  } else {
    gtk_layout_move(GTK_LAYOUT(container), m_widget, m_control.Left(), m_control.Top());
  }
}

// Red is the lowest byte of the model's colour but comes first in the text: 0x0080FF becomes
// "#ff8000".
std::string CssColor(TColor color) {
  const std::uint32_t rgb = ColorToRGB(color, Application().GetBackend().Palette());
  char text[16];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
  return text;
}

std::string GtkWidgetPeer::FontCss() const {
  const TFont& font = m_control.Font();
  std::string css = "font-family: \"" + font.Name + "\", \"DejaVu Sans\", sans-serif; font-size: " +
                    std::to_string(font.Height) + "px; font-weight: " + (font.Bold ? "bold" : "normal") + ";";
  // A theme colour is left out of the sheet, so the theme's own rule goes on deciding it.
  if (!IsThemeColor(font.Color)) css += " color: " + CssColor(font.Color) + ";";
  return css;
}

std::string GtkWidgetPeer::BackgroundCss() const {
  if (IsThemeColor(m_control.Color())) return "";
  // The theme may paint an image or gradient over the background colour, so that is switched off
  // as well.
  return "background-color: " + CssColor(m_control.Color()) + "; background-image: none;";
}

std::string GtkWidgetPeer::Css() const { return FontCss(); }

void GtkWidgetPeer::ApplyCss() {
  GtkStyleContext* context = gtk_widget_get_style_context(StyledWidget());
  // The provider is added once, to the widget StyledWidget() names at that time; later calls only
  // reload its text, which replaces the old rules.
  if (!m_css.Get()) {
    m_css.Reset(gtk_css_provider_new());
    gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(m_css.Get()), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  std::string css = "* { " + Css() + " }";
  // A caption in a colour of its own would keep that colour when the
  // control is disabled; it greys like the theme's own captions.
  if (!IsThemeColor(m_control.Font().Color)) css += " *:disabled { color: " + CssColor(clGrayText) + "; }";
  gtk_css_provider_load_from_data(m_css.Get(), css.c_str(), -1, nullptr);
}

void GtkWidgetPeer::ApplyCursor() {
  GdkWindow* window = gtk_widget_get_window(m_widget);
  // A widget without a window of its own draws on its parent's, and a cursor set there would show
  // over the whole parent.
  if (!window || !gtk_widget_get_has_window(m_widget)) return;
  const char* name = nullptr;
  switch (m_control.Cursor()) {
    case TCursor::crHandPoint: name = "pointer"; break;
    case TCursor::crHourGlass: name = "wait"; break;
    case TCursor::crHSplit: name = "col-resize"; break;
    case TCursor::crArrow: name = "default"; break;
    case TCursor::crDefault: break;
  }
  GdkCursor* cursor = name ? gdk_cursor_new_from_name(gdk_window_get_display(window), name) : nullptr;
  // Null, for crDefault, lets the parent window's cursor show through.
  gdk_window_set_cursor(window, cursor);
  if (cursor) g_object_unref(cursor);
}

GtkWidget* ContainerWidget(TWinControl& control) {
  // The cast gives null both for a control without a peer and for a peer of another kind.
  auto* peer = dynamic_cast<GtkWidgetPeer*>(control.Peer());
  return peer ? peer->Container() : nullptr;
}

GtkWidget* ControlWidget(TControl& control) {
  auto* peer = dynamic_cast<GtkWidgetPeer*>(control.Peer());
  return peer ? peer->Widget() : nullptr;
}

}  // namespace platform::ui::gtk
