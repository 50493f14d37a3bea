/*
 * Mirrors an edit control in a GTK entry, in both directions. A typed key is first offered to the
 * control's KeyPress, whose answer decides whether GTK handles the key, another character goes in,
 * or nothing does. Changes in the entry are reported through TextEdited, except those Update makes
 * itself.
 */
#include "Peers.h"

#include <string>

#include "platform/ui/Edit.h"
#include "PeerSupport.h"
#include "platform/ui/gtk/GtkPeer.h"

namespace platform::ui::gtk {

namespace {

// The 8-bit character a key stands for, or -1 for keys that type nothing.
int KeyCharacter(const GdkEventKey* event) {
  switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter: return 13;
    case GDK_KEY_BackSpace: return 8;
    case GDK_KEY_Escape: return 27;
    default: break;
  }
  // Checked after the switch, so Ctrl+Enter still counts as 13, while Ctrl+C gives -1 and stays
  // with GTK as a shortcut.
  if (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) return -1;
  const guint32 code = gdk_keyval_to_unicode(event->keyval);
  if (code == 0 || code > 0xFF) return -1;
  return static_cast<int>(code);
}

class EditPeer : public GtkWidgetPeer {
 public:
  explicit EditPeer(TControl& control) : GtkWidgetPeer(control, gtk_entry_new()) {
    g_signal_connect_swapped(Widget(), "key-press-event",
                             G_CALLBACK(+[](EditPeer* self, GdkEventKey* event) -> gboolean {
                               return self->KeyPressed(event);
                             }),
                             this);
    g_signal_connect_swapped(Widget(), "changed", G_CALLBACK(+[](EditPeer* self) {
                               if (!self->m_updating) {
                                 static_cast<TEdit&>(self->Control()).TextEdited(gtk_entry_get_text(
                                     GTK_ENTRY(self->Widget())));
                               }
                             }),
                             this);
  }

 protected:
  std::string Css() const override { return FontCss() + BackgroundCss() + kCompact + " padding: 0 2px;"; }
  void Update(TChange what) override {
    if (what != TChange::Text) return;
    // Setting the text emits "changed" before the call returns; without the flag the control's own
    // text would come back to it as a user's edit.
    m_updating = true;
    gtk_entry_set_text(GTK_ENTRY(Widget()), static_cast<TEdit&>(Control()).Text().c_str());
    m_updating = false;
  }

 private:
  gboolean KeyPressed(GdkEventKey* event) {
    const int typed = KeyCharacter(event);
    if (typed < 0) return FALSE;
    const char left = static_cast<TEdit&>(Control()).KeyPress(static_cast<char>(typed));
    // Both sides are narrowed to char, so 233 compares equal even where char is signed. FALSE lets
    // the entry handle the key as usual.
    if (left == static_cast<char>(typed)) return FALSE;
    if (left != 0 && static_cast<unsigned char>(left) >= 32) {
      // The handler changed the key: type that one instead.
      gunichar c = static_cast<unsigned char>(left);
      char utf8[8] = {};
      g_unichar_to_utf8(c, utf8);
      int position = gtk_editable_get_position(GTK_EDITABLE(Widget()));
      gtk_editable_insert_text(GTK_EDITABLE(Widget()), utf8, -1, &position);
      gtk_editable_set_position(GTK_EDITABLE(Widget()), position);
    }
    // TRUE keeps the original key from the entry, so an answer of 0 swallows it.
    return TRUE;
  }

  bool m_updating = false;
};

}  // namespace

void RegisterEditPeer(Backend& backend) { backend.RegisterPeerFactory("Edit", MakePeer<EditPeer>); }

}  // namespace platform::ui::gtk
