#include "Peers.h"

#include <string>

#include "platform/ui/ListBox.h"
#include "platform/ui/gtk/GtkPeer.h"

namespace platform::ui::gtk {

namespace {

class ListBoxPeer : public GtkWidgetPeer {
 public:
  explicit ListBoxPeer(TControl& control)
      : GtkWidgetPeer(control, gtk_scrolled_window_new(nullptr, nullptr)), m_list(gtk_list_box_new()) {
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(Widget()), GTK_SHADOW_IN);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(Widget()), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
    gtk_list_box_set_selection_mode(GTK_LIST_BOX(m_list), GTK_SELECTION_SINGLE);
    gtk_container_add(GTK_CONTAINER(Widget()), m_list);
    gtk_widget_show(m_list);
    Track(m_list);
    m_rowCss.Reset(gtk_css_provider_new());
    // Every press or key starts a new user action; the selection it makes,
    // if any, is reported as the selection, and an activation that follows
    // it in the same action is the same click.
    for (const char* signal : {"button-press-event", "key-press-event"}) {
      g_signal_connect_swapped(m_list, signal, G_CALLBACK(+[](ListBoxPeer* self) -> gboolean {
                                 self->m_selectedInAction = false;
                                 return FALSE;
                               }),
                               this);
    }
    g_signal_connect_swapped(m_list, "row-selected", G_CALLBACK(+[](ListBoxPeer* self, GtkListBoxRow* row) {
                               if (self->m_updating) return;
                               self->m_selectedInAction = true;
                               static_cast<TListBox&>(self->Control())
                                   .UserSelect(row ? gtk_list_box_row_get_index(row) : -1);
                             }),
                             this);
    // A click on the line that is already selected changes no selection;
    // the list reports it as an activation.
    g_signal_connect_swapped(m_list, "row-activated", G_CALLBACK(+[](ListBoxPeer* self, GtkListBoxRow* row) {
                               if (self->m_updating || self->m_selectedInAction) return;
                               auto& list = static_cast<TListBox&>(self->Control());
                               if (gtk_list_box_row_get_index(row) == list.ItemIndex()) list.UserReselect();
                             }),
                             this);
  }

 protected:
  GtkWidget* StyledWidget() const override { return m_list; }
  std::string Css() const override { return FontCss() + BackgroundCss(); }

  void Update(TChange what) override {
    auto& list = static_cast<TListBox&>(Control());
    switch (what) {
      case TChange::Items: Rebuild(list); break;
      case TChange::ItemsAppended: AppendRows(list); break;
      case TChange::Font:
      case TChange::Style: LoadRowCss(list); break;
      case TChange::ItemIndex: Select(list.ItemIndex()); break;
      case TChange::ScrollWidth: gtk_widget_set_size_request(m_list, list.ScrollWidth(), -1); break;
      default: break;
    }
  }

 private:
  void Rebuild(const TListBox& list) {
    const bool wasUpdating = m_updating;
    m_updating = true;
    GList* rows = gtk_container_get_children(GTK_CONTAINER(m_list));
    for (GList* row = rows; row; row = row->next) gtk_widget_destroy(GTK_WIDGET(row->data));
    g_list_free(rows);
    m_rowCount = 0;
    AppendRows(list);
    Select(list.ItemIndex());
    m_updating = wasUpdating;
  }

  // Makes rows for the lines past the ones the list shows already.
  void AppendRows(const TListBox& list) {
    const bool wasUpdating = m_updating;
    m_updating = true;
    for (; m_rowCount < list.Count(); ++m_rowCount) {
      GtkWidget* label = gtk_label_new(list.Items()[m_rowCount].c_str());
      gtk_label_set_xalign(GTK_LABEL(label), 0);
      GtkWidget* row = gtk_list_box_row_new();
      gtk_container_add(GTK_CONTAINER(row), label);
      // One style sheet for every row, so that a change of font or line
      // height restyles the rows without making them again.
      for (GtkWidget* styled : {row, label}) {
        gtk_style_context_add_provider(gtk_widget_get_style_context(styled), GTK_STYLE_PROVIDER(m_rowCss.Get()),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
      }
      gtk_widget_show_all(row);
      gtk_container_add(GTK_CONTAINER(m_list), row);
    }
    m_updating = wasUpdating;
  }

  void LoadRowCss(const TListBox& list) {
    const std::string css = "* { min-height: " + std::to_string(list.ItemHeight()) + "px; " + FontCss() +
                            " padding: 0 2px; margin: 0; }";
    gtk_css_provider_load_from_data(m_rowCss.Get(), css.c_str(), -1, nullptr);
  }

  void Select(int index) {
    const bool wasUpdating = m_updating;
    m_updating = true;
    GtkListBoxRow* row = index >= 0 ? gtk_list_box_get_row_at_index(GTK_LIST_BOX(m_list), index) : nullptr;
    if (row) {
      gtk_list_box_select_row(GTK_LIST_BOX(m_list), row);
    } else {
      gtk_list_box_unselect_all(GTK_LIST_BOX(m_list));
    }
    m_updating = wasUpdating;
  }

  GtkWidget* m_list;
  GObjectPtr<GtkCssProvider> m_rowCss;
  int m_rowCount = 0;
  bool m_updating = false;
  bool m_selectedInAction = false;
};

}  // namespace

void RegisterListBoxPeer(Backend& backend) { backend.RegisterPeerFactory("ListBox", MakePeer<ListBoxPeer>); }

}  // namespace platform::ui::gtk
