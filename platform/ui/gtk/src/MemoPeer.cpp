/*
 * Shows a multi-line text control as a GTK text view inside a scrolled window. The scrolled window
 * is the outer widget and carries the scroll bars and border, while the inner view carries the
 * text, font and background. Model changes arrive through Update, which either replaces the whole
 * text or reapplies all the style settings together.
 */
#include "Peers.h"

#include <string>

#include "platform/ui/Memo.h"
#include "platform/ui/gtk/GtkPeer.h"

namespace platform::ui::gtk {

namespace {

class MemoPeer : public GtkWidgetPeer {
 public:
  explicit MemoPeer(TControl& control)
      : GtkWidgetPeer(control, gtk_scrolled_window_new(nullptr, nullptr)), m_text(gtk_text_view_new()) {
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(m_text), GTK_WRAP_WORD);
    gtk_container_add(GTK_CONTAINER(Widget()), m_text);
    gtk_widget_show(m_text);
    Track(m_text);
  }

 protected:
  GtkWidget* StyledWidget() const override { return m_text; }
  std::string Css() const override { return FontCss() + BackgroundCss(); }

  void Update(TChange what) override {
    auto& memo = static_cast<TMemo&>(Control());
    if (what == TChange::Text) {
      const std::string text = memo.Text();
      // This replaces the whole buffer; the length -1 makes GTK read up to the terminating null.
      gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(m_text)), text.c_str(), -1);
    } else if (what == TChange::Style) {
      gtk_text_view_set_editable(GTK_TEXT_VIEW(m_text), !memo.ReadOnly());
      // A read-only memo hides the cursor too, so that it does not look editable.
      gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(m_text), !memo.ReadOnly());
      // With this off, the Tab key moves the focus on instead of inserting a tab character.
      gtk_text_view_set_accepts_tab(GTK_TEXT_VIEW(m_text), FALSE);
      gtk_widget_set_can_focus(m_text, memo.TabStop());
      // Left stays in force for any alignment other than the two tested below.
      GtkJustification justification = GTK_JUSTIFY_LEFT;
      if (memo.Alignment() == TAlignment::taCenter) justification = GTK_JUSTIFY_CENTER;
      if (memo.Alignment() == TAlignment::taRightJustify) justification = GTK_JUSTIFY_RIGHT;
      gtk_text_view_set_justification(GTK_TEXT_VIEW(m_text), justification);
      // Lines wrap at words, so there is no horizontal bar; the vertical one is either permanent
      // or appears only when the text overflows.
      gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(Widget()), GTK_POLICY_NEVER,
                                     memo.VerticalScrollBar() ? GTK_POLICY_ALWAYS : GTK_POLICY_AUTOMATIC);
      gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(Widget()),
                                          memo.Bordered() ? GTK_SHADOW_IN : GTK_SHADOW_NONE);
    }
  }

 private:
  GtkWidget* m_text;
};

}  // namespace

void RegisterMemoPeer(Backend& backend) { backend.RegisterPeerFactory("Memo", MakePeer<MemoPeer>); }

}  // namespace platform::ui::gtk
