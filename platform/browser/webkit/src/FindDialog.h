#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace platform::browser::webkit {

// A small find dialog over the view's find controller: the text, match
// case, up or down, Find Next and Close. It is created on first use and
// hidden, not destroyed, when closed. It opens at the top right of the
// view's window, clear of the middle of the page where a match is shown.
class FindDialog {
 public:
  explicit FindDialog(WebKitWebView* webView);
  ~FindDialog();
  FindDialog(const FindDialog&) = delete;
  FindDialog& operator=(const FindDialog&) = delete;

  // initialText, when not empty, replaces the text to find.
  void Show(const std::string& initialText = {});
  std::optional<unsigned> LastMatchCount() const { return m_lastMatchCount; }

 private:
  static void OnResponse(GtkDialog* dialog, gint response, gpointer self);
  static void OnFound(WebKitFindController*, guint matchCount, gpointer self);
  static void OnNotFound(WebKitFindController*, gpointer self);
  void Build();
  void PlaceAtTopRightOf(GtkWindow* owner);
  void FindNext();
  void Close();

  WebKitWebView* m_webView;
  GtkWidget* m_dialog = nullptr;
  GtkWidget* m_entry = nullptr;
  GtkWidget* m_matchCase = nullptr;
  GtkWidget* m_up = nullptr;
  std::string m_lastText;
  guint32 m_lastOptions = 0;
  bool m_searching = false;
  std::optional<unsigned> m_lastMatchCount;
};

}  // namespace platform::browser::webkit
