#include "Peers.h"

#include <algorithm>
#include <string>

#include "PeerSupport.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/gtk/GtkPeer.h"

namespace platform::ui::gtk {

namespace {

// A list of any length: a tree view over a list store in fixed-height mode
// draws the lines it shows and makes no widget per line, so adding a line
// costs the same at the ten-thousandth as at the tenth.
class ListBoxPeer : public GtkWidgetPeer {
 public:
  explicit ListBoxPeer(TControl& control)
      : GtkWidgetPeer(control, gtk_scrolled_window_new(nullptr, nullptr)),
        m_store(gtk_list_store_new(1, G_TYPE_STRING)),
        m_view(gtk_tree_view_new_with_model(GTK_TREE_MODEL(m_store.Get()))),
        m_cell(gtk_cell_renderer_text_new()) {
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(Widget()), GTK_SHADOW_IN);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(Widget()), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
    GtkTreeView* view = GTK_TREE_VIEW(m_view);
    gtk_tree_view_set_headers_visible(view, FALSE);
    // A plain list: no type-ahead search box, no expander space, and a
    // single click on a line activates it, so that a click on the line
    // already selected can be told apart.
    gtk_tree_view_set_enable_search(view, FALSE);
    gtk_tree_view_set_show_expanders(view, FALSE);
    gtk_tree_view_set_activate_on_single_click(view, TRUE);
    gtk_tree_selection_set_mode(gtk_tree_view_get_selection(view), GTK_SELECTION_SINGLE);
    g_object_set(m_cell, "xpad", 2, "ypad", 0, nullptr);
    m_column = gtk_tree_view_column_new_with_attributes("", m_cell, "text", 0, nullptr);
    gtk_tree_view_column_set_sizing(m_column, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_append_column(view, m_column);
    gtk_tree_view_set_fixed_height_mode(view, TRUE);
    gtk_container_add(GTK_CONTAINER(Widget()), m_view);
    gtk_widget_show(m_view);
    Track(m_view);
    GtkTreeSelection* selection = gtk_tree_view_get_selection(view);
    // Every press or key starts a new user action; the selection it makes,
    // if any, is reported as the selection, and an activation that follows
    // it in the same action is the same click.
    for (const char* signal : {"button-press-event", "key-press-event"}) {
      g_signal_connect_swapped(m_view, signal, G_CALLBACK(+[](ListBoxPeer* self) -> gboolean {
                                 self->m_selectedInAction = false;
                                 return FALSE;
                               }),
                               this);
    }
    g_signal_connect_swapped(selection, "changed", G_CALLBACK(+[](ListBoxPeer* self) { self->SelectionChanged(); }),
                             this);
    m_selection = selection;
    // A click on the line that is already selected changes no selection;
    // the view reports it as an activation.
    g_signal_connect_swapped(m_view, "row-activated",
                             G_CALLBACK(+[](ListBoxPeer* self, GtkTreePath* path) {
                               if (self->m_updating || self->m_selectedInAction) return;
                               auto& list = static_cast<TListBox&>(self->Control());
                               if (IndexOf(path) == list.ItemIndex()) list.UserReselect();
                             }),
                             this);
  }

  ~ListBoxPeer() override {
    g_signal_handlers_disconnect_matched(m_selection, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
  }

 protected:
  GtkWidget* StyledWidget() const override { return m_view; }
  // No spacing of the theme's between the lines or around the cells.
  std::string Css() const override {
    return FontCss() + BackgroundCss() + " -GtkTreeView-vertical-separator: 0; -GtkTreeView-horizontal-separator: 0;";
  }

  void Update(TChange what) override {
    auto& list = static_cast<TListBox&>(Control());
    switch (what) {
      case TChange::Items: Rebuild(list); break;
      case TChange::ItemsAppended: AppendRows(list); break;
      case TChange::Font:
      case TChange::Style: ApplyLineStyle(list); break;
      case TChange::ItemIndex: Select(list.ItemIndex()); break;
      case TChange::ScrollWidth: ApplyScrollWidth(list); break;
      default: break;
    }
  }

 private:
  static int IndexOf(GtkTreePath* path) {
    const int depth = gtk_tree_path_get_depth(path);
    return depth == 1 ? gtk_tree_path_get_indices(path)[0] : -1;
  }

  void SelectionChanged() {
    if (m_updating) return;
    GtkTreeIter iter;
    int index = -1;
    if (gtk_tree_selection_get_selected(m_selection, nullptr, &iter)) {
      GtkTreePath* path = gtk_tree_model_get_path(GTK_TREE_MODEL(m_store.Get()), &iter);
      index = IndexOf(path);
      gtk_tree_path_free(path);
    }
    auto& list = static_cast<TListBox&>(Control());
    // The view also reports a selection it merely confirms.
    if (index == list.ItemIndex()) return;
    m_selectedInAction = true;
    list.UserSelect(index);
  }

  void Rebuild(const TListBox& list) {
    const bool wasUpdating = m_updating;
    m_updating = true;
    gtk_list_store_clear(m_store.Get());
    m_rowCount = 0;
    AppendRows(list);
    Select(list.ItemIndex());
    m_updating = wasUpdating;
  }

  // Adds rows for the lines past the ones the store holds already.
  void AppendRows(const TListBox& list) {
    const bool wasUpdating = m_updating;
    m_updating = true;
    for (; m_rowCount < list.Count(); ++m_rowCount) {
      const std::string text = DisplayText(list.Items()[static_cast<std::size_t>(m_rowCount)]);
      gtk_list_store_insert_with_values(m_store.Get(), nullptr, -1, 0, text.c_str(), -1);
    }
    m_updating = wasUpdating;
  }

  // Every line is the model's line height, or the font's line where that is
  // higher: the cell is drawn in the model's font with no padding above or
  // below, and fixed-height mode takes one line's height for all.
  void ApplyLineStyle(const TListBox& list) {
    PangoFontDescription* description = FontDescription(list.Font());
    g_object_set(m_cell, "font-desc", description, nullptr);
    PangoLayout* probe = gtk_widget_create_pango_layout(m_view, "Ag");
    pango_layout_set_font_description(probe, description);
    int width = 0;
    int lineHeight = 0;
    pango_layout_get_pixel_size(probe, &width, &lineHeight);
    g_object_unref(probe);
    pango_font_description_free(description);
    gtk_cell_renderer_set_fixed_size(m_cell, -1, std::max(list.ItemHeight(), lineHeight));
    // The view keeps the line height it measured; given its store again it
    // measures afresh (a change of style, not of lines, so rare).
    const bool wasUpdating = m_updating;
    m_updating = true;
    gtk_tree_view_column_queue_resize(m_column);
    gtk_tree_view_set_model(GTK_TREE_VIEW(m_view), nullptr);
    gtk_tree_view_set_model(GTK_TREE_VIEW(m_view), GTK_TREE_MODEL(m_store.Get()));
    Select(list.ItemIndex());
    m_updating = wasUpdating;
  }

  // The lines can be scrolled over the model's horizontal extent; a view
  // wider than that stretches its one column to its own width.
  void ApplyScrollWidth(const TListBox& list) {
    gtk_tree_view_column_set_fixed_width(m_column, list.ScrollWidth() > 0 ? list.ScrollWidth() : 1);
  }

  void Select(int index) {
    const bool wasUpdating = m_updating;
    m_updating = true;
    if (index >= 0 && index < m_rowCount) {
      GtkTreePath* path = gtk_tree_path_new_from_indices(index, -1);
      gtk_tree_selection_select_path(m_selection, path);
      gtk_tree_path_free(path);
    } else {
      gtk_tree_selection_unselect_all(m_selection);
    }
    m_updating = wasUpdating;
  }

  GObjectPtr<GtkListStore> m_store;
  GtkWidget* m_view;
  GtkCellRenderer* m_cell;
  GtkTreeViewColumn* m_column = nullptr;
  GtkTreeSelection* m_selection = nullptr;
  int m_rowCount = 0;
  bool m_updating = false;
  bool m_selectedInAction = false;
};

}  // namespace

void RegisterListBoxPeer(Backend& backend) { backend.RegisterPeerFactory("ListBox", MakePeer<ListBoxPeer>); }

}  // namespace platform::ui::gtk
