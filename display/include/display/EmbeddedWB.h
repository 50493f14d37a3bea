#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/browser/Result.h"
#include "platform/browser/WebView.h"
#include "platform/system/Text.h"

namespace display {

using platform::browser::HResult;

struct TPoint {
  int X = 0;
  int Y = 0;
};

// Texts printed in the page margins, and the HTML header of a print job.
struct TPrintOptions {
  platform::system::AnsiString Header;
  platform::system::AnsiString Footer;
  platform::system::AnsiString HTMLHeader = "<HTML></HTML>";
};

// The page area as the reader uses it, on top of a web view chosen by the
// program's main. A failure of a navigation, history, reload, stop, busy
// or location request raises EWebBrowserError; go online, focus, find and
// print report no failure.
class TEmbeddedWB {
 public:
  explicit TEmbeddedWB(std::unique_ptr<platform::browser::WebView> view);
  ~TEmbeddedWB();
  TEmbeddedWB(const TEmbeddedWB&) = delete;
  TEmbeddedWB& operator=(const TEmbeddedWB&) = delete;

  // Flags, target frame, post data and headers are passed empty.
  void Navigate(const platform::system::WideString& url);
  // Navigation by 8-bit text, UTF-8 on every system; the other four values
  // are each the integer 0.
  void Navigate2(const platform::system::AnsiString& url, int flags = 0, int targetFrameName = 0, int postData = 0,
                 int headers = 0);
  void GoBack();
  void GoForward();
  void Refresh();
  void Stop();
  bool Busy() const;
  platform::system::WideString LocationURL() const;

  // Sets the connected state, where the engine has an offline mode; the
  // argument is not read.
  void GoOnline(bool offline = false);
  // Gives a loaded document the keyboard focus; nothing without one.
  void SetFocusToDoc();
  // Local files under folder are found whatever the letter case of the
  // names that pages and settings use, and its pages read nothing outside
  // it; an empty folder ends that. False when the view cannot keep the
  // folder's pages inside it, which leaves them no other local file.
  bool SetCaseInsensitiveRoot(const std::string& folder);
  // The browser's find dialog over the page on screen, starting with
  // initialText when it is not empty.
  void ShowFindDialog(const std::string& initialText = {});
  // Prints the page on screen at once, without a dialog, with PrintOptions.
  void Print();
  TPrintOptions& PrintOptions() { return m_printOptions; }

  // Added to the browser's user-agent text while the control exists.
  const platform::system::AnsiString& UserAgent() const { return m_userAgent; }
  void SetUserAgent(const platform::system::AnsiString& userAgent);
  // On: dialogs the page opens carry the application title as caption.
  bool ReplaceCaption() const { return m_replaceCaption; }
  void SetReplaceCaption(bool replace);
  void SetApplicationTitle(const platform::system::AnsiString& title);

  // S_OK (0): handled, no menu; S_FALSE (1): the browser shows its own.
  std::function<HResult(std::uint32_t menuId, const TPoint& point, const void* commandTarget, const void* context)>
      OnShowContextMenu;
  // S_OK: the key is consumed and the browser ignores it; S_FALSE: the browser handles it.
  std::function<HResult(const platform::browser::KeyMessage& message, const void* commandGroup,
                        std::uint32_t commandId)>
      OnTranslateAccelerator;
  // Command 1: going forward possible or not; 2: going back possible or not.
  std::function<void(std::int32_t command, bool enable)> OnCommandStateChange;
  std::function<void(const void* document, const platform::system::WideString& url)> OnDocumentComplete;

  platform::browser::WebView& View() { return *m_view; }

 private:
  void ApplyDialogTitle();

  std::unique_ptr<platform::browser::WebView> m_view;
  TPrintOptions m_printOptions;
  platform::system::AnsiString m_userAgent = "eBook";
  bool m_replaceCaption = true;
  platform::system::AnsiString m_applicationTitle;
};

}  // namespace display
