/*
 * Drives WebKit's find controller from a GTK dialog that is built on the first Show and from then
 * on only hidden and shown again. Its buttons end in OnResponse, which leads to FindNext or Close,
 * while the controller reports through signals that set the match count. The last text and
 * options, together with m_searching, decide whether Find Next continues a search or starts one.
 */
#include "FindDialog.h"

#include <algorithm>

namespace platform::browser::webkit {

namespace {
// GTK's predefined responses are negative, so a positive value cannot clash with them.
constexpr gint kResponseFindNext = 1;
// The gap between the dialog and the owner window's top right corner.
constexpr int kMargin = 8;
}

FindDialog::FindDialog(WebKitWebView* webView) : m_webView(webView) {
  WebKitFindController* finder = webkit_web_view_get_find_controller(m_webView);
  g_signal_connect(finder, "found-text", G_CALLBACK(OnFound), this);
  g_signal_connect(finder, "failed-to-find-text", G_CALLBACK(OnNotFound), this);
}

FindDialog::~FindDialog() {
  // The handlers carry this object's address, so they must go before it does. The web view is held
  // without a reference and has to be alive still.
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_find_controller(m_webView), this);
  if (m_dialog) gtk_widget_destroy(m_dialog);
}

void FindDialog::Show(const std::string& initialText) {
  if (!m_dialog) Build();
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(m_webView));
  const bool opening = !gtk_widget_get_visible(m_dialog);
  // For a view not yet in a window, GTK returns the topmost widget, which need not be a window.
  if (GTK_IS_WINDOW(toplevel) && toplevel != m_dialog) {
    gtk_window_set_transient_for(GTK_WINDOW(m_dialog), GTK_WINDOW(toplevel));
    // A dialog the reader has moved stays where it was put.
    if (opening) PlaceAtTopRightOf(GTK_WINDOW(toplevel));
  }
  // With an empty initialText the entry keeps what was searched for before.
  if (!initialText.empty()) {
    gtk_entry_set_text(GTK_ENTRY(m_entry), initialText.c_str());
    gtk_editable_select_region(GTK_EDITABLE(m_entry), 0, -1);
  }
  gtk_widget_show_all(m_dialog);
  gtk_window_present(GTK_WINDOW(m_dialog));
  gtk_widget_grab_focus(m_entry);
}

void FindDialog::PlaceAtTopRightOf(GtkWindow* owner) {
  GdkWindow* ownerWindow = gtk_widget_get_window(GTK_WIDGET(owner));
  if (!ownerWindow || !gtk_widget_get_mapped(GTK_WIDGET(owner))) return;
  // The owner's frame and client area on the screen; the dialog gets a
  // frame like the owner's, so its outer width is worked out with it.
  GdkRectangle frame;
  gdk_window_get_frame_extents(ownerWindow, &frame);
  int clientX = 0;
  int clientY = 0;
  gdk_window_get_origin(ownerWindow, &clientX, &clientY);
  const int frameSides = frame.width - gdk_window_get_width(ownerWindow);
  // Hidden children count for nothing in the preferred size, so the content is shown before
  // measuring.
  gtk_widget_show_all(gtk_dialog_get_content_area(GTK_DIALOG(m_dialog)));
  GtkRequisition size{};
  gtk_widget_get_preferred_size(m_dialog, nullptr, &size);
  // With an owner frame at 100, 1010 wide around a client of 1000, and a dialog of 300, x is 100 +
  // 1010 - 8 - 300 - 10 = 792. The framed dialog then ends at 1102, 8 short of the owner's edge.
  const int x = frame.x + frame.width - kMargin - size.width - frameSides;
  const int y = clientY + kMargin;
  // A dialog wider than its owner starts at the owner's left edge.
  gtk_window_move(GTK_WINDOW(m_dialog), std::max(frame.x, x), y);
}

void FindDialog::Build() {
  m_dialog = gtk_dialog_new_with_buttons("Find", nullptr, static_cast<GtkDialogFlags>(0), "_Find Next",
                                         kResponseFindNext, "_Close", GTK_RESPONSE_CLOSE, nullptr);
  gtk_window_set_resizable(GTK_WINDOW(m_dialog), FALSE);
  gtk_dialog_set_default_response(GTK_DIALOG(m_dialog), kResponseFindNext);
  g_signal_connect(m_dialog, "response", G_CALLBACK(OnResponse), this);
  // Closing by the title bar also emits a response, which runs Close; this handler then stops GTK
  // from destroying the dialog, so m_dialog stays valid.
  g_signal_connect(m_dialog, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);

  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 6);
  gtk_container_set_border_width(GTK_CONTAINER(grid), 8);

  GtkWidget* label = gtk_label_new_with_mnemonic("Fi_nd what:");
  m_entry = gtk_entry_new();
  // Enter in the entry sets off the default response, Find Next.
  gtk_entry_set_activates_default(GTK_ENTRY(m_entry), TRUE);
  gtk_label_set_mnemonic_widget(GTK_LABEL(label), m_entry);
  m_matchCase = gtk_check_button_new_with_mnemonic("Match _case");
  m_up = gtk_radio_button_new_with_mnemonic(nullptr, "_Up");
  GtkWidget* down = gtk_radio_button_new_with_mnemonic_from_widget(GTK_RADIO_BUTTON(m_up), "_Down");
  // The first button of a radio group starts active, so Down has to be chosen explicitly. FindNext
  // reads m_up alone.
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(down), TRUE);

  GtkWidget* direction = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_box_pack_start(GTK_BOX(direction), m_up, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(direction), down, FALSE, FALSE, 0);

  gtk_grid_attach(GTK_GRID(grid), label, 0, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), m_entry, 1, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), m_matchCase, 0, 1, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), direction, 1, 1, 1, 1);
  gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(m_dialog))), grid);
}

void FindDialog::OnResponse(GtkDialog*, gint response, gpointer self) {
  auto* dialog = static_cast<FindDialog*>(self);
  if (response == kResponseFindNext)
    dialog->FindNext();
  else
    dialog->Close();
}

void FindDialog::FindNext() {
  const std::string text = gtk_entry_get_text(GTK_ENTRY(m_entry));
  if (text.empty()) return;
  guint32 options = WEBKIT_FIND_OPTIONS_WRAP_AROUND;
  if (!gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(m_matchCase))) options |= WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE;
  if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(m_up))) options |= WEBKIT_FIND_OPTIONS_BACKWARDS;
  WebKitFindController* finder = webkit_web_view_get_find_controller(m_webView);
  // Pressing Find Next twice for "cat" moves on to the next match; ticking Up in between changes
  // the options and starts a new search.
  if (m_searching && text == m_lastText && options == m_lastOptions) {
    webkit_find_controller_search_next(finder);
    return;
  }
  m_lastText = text;
  m_lastOptions = options;
  m_searching = true;
  // The largest limit keeps the reported count from being capped on pages with many matches.
  webkit_find_controller_search(finder, text.c_str(), options, G_MAXUINT);
}

void FindDialog::Close() {
  if (m_searching) webkit_find_controller_search_finish(webkit_web_view_get_find_controller(m_webView));
  // The next Find Next starts a fresh search even for the same text.
  m_searching = false;
  gtk_widget_hide(m_dialog);
}

void FindDialog::OnFound(WebKitFindController*, guint matchCount, gpointer self) {
  static_cast<FindDialog*>(self)->m_lastMatchCount = matchCount;
}

// Stores 0, as distinct from the empty value that stands before any report.
void FindDialog::OnNotFound(WebKitFindController*, gpointer self) {
  static_cast<FindDialog*>(self)->m_lastMatchCount = 0u;
}

}  // namespace platform::browser::webkit
