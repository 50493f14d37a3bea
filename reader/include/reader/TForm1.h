#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "display/EmbeddedWB.h"
#include "platform/ui/Bevel.h"
#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Form.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Panel.h"
#include "platform/ui/SpeedButton.h"
#include "platform/ui/Splitter.h"
#include "platform/ui/Timer.h"
#include "reader/WebBrowserArea.h"

namespace Unit1 {

// Pitch of the toolbar buttons: 57 pixels wide with one between neighbours.
inline constexpr int kToolbarPitch = 58;

// The reader window: the program's main window. Its design is made by the
// constructor; FormCreate turns it into the reader of the book in the self
// image, FormDestroy undoes the serving mode.
class TForm1 : public platform::ui::TForm {
 public:
  explicit TForm1(WebViewFactory makeWebView);
  ~TForm1() override;

  void FormCreate(platform::ui::TObject* sender);
  void FormDestroy(platform::ui::TObject* sender);
  void set_toolbar();
  void extract_olista();

  // Page navigation, page list and slideshow (TForm1Navigation.cpp).
  void NavigateToEntry(const platform::system::AnsiString& name);
  // Opens the page of that name, as it is written, in either mode.
  void NavigateToPage(const platform::system::AnsiString& name);
  void SyncListPosition();
  void listaNext();
  void listaBack();
  void SpeedButton1Click(platform::ui::TObject* sender);
  void SpeedButton2Click(platform::ui::TObject* sender);
  void SpeedButton3Click(platform::ui::TObject* sender);
  void SpeedButton4Click(platform::ui::TObject* sender);
  void SpeedButton5Click(platform::ui::TObject* sender);
  void Timer1Timer(platform::ui::TObject* sender);
  void webbrowser1CommandStateChange(std::int32_t command, bool enable);

  // The search panel (TForm1Search.cpp).
  void SpeedButton6Click(platform::ui::TObject* sender);
  void SpeedButton10Click(platform::ui::TObject* sender);
  void Splitter1Moved(platform::ui::TObject* sender);
  void Button2Click(platform::ui::TObject* sender);
  void Edit1KeyPress(platform::ui::TObject* sender, char& key);
  void Button1Click(platform::ui::TObject* sender);
  void AddHit(const std::string& name, const std::string& title);
  void SetScrollbar();
  void ListBox1Click(platform::ui::TObject* sender);

  // The bookmark and closing (TForm1Bookmark.cpp).
  void doregistry();
  void bookmarkLAST();
  void FormClose(platform::ui::TObject* sender, platform::ui::TCloseAction& action);

  // The About dialog, the logo link, printing and the browser hooks
  // (TForm1Dialogs.cpp).
  void SpeedButton7Click(platform::ui::TObject* sender);
  void SpeedButton8Click(platform::ui::TObject* sender);
  void SpeedButton9Click(platform::ui::TObject* sender);
  void Image1Click(platform::ui::TObject* sender);
  void FormShow(platform::ui::TObject* sender);
  void webbrowser1DocumentComplete(const void* document, const platform::system::WideString& url);
  display::HResult webbrowser1ShowContextMenu(std::uint32_t menuId, const display::TPoint& point,
                                              const void* commandTarget, const void* context);
  display::HResult webbrowser1TranslateAccelerator(const platform::browser::KeyMessage& message,
                                                   const void* commandGroup, std::uint32_t commandId);

  // The toolbar.
  platform::ui::TPanel* Panel1;
  // SpeedButton1 to SpeedButton9: Back, Next, Reload, Home, Stop, Search,
  // Print, About, Exit.
  std::array<platform::ui::TSpeedButton*, 9> SpeedButtons{};
  platform::ui::TSpeedButton* SpeedButton(int n) const { return SpeedButtons.at(static_cast<std::size_t>(n - 1)); }
  platform::ui::TImage* Image1;

  // The search panel.
  platform::ui::TPanel* Panel2;
  platform::ui::TSplitter* Splitter1;
  platform::ui::TPanel* Panel3;
  platform::ui::TSpeedButton* SpeedButton10;
  platform::ui::TBevel* Bevel3;
  platform::ui::TLabel* Label4;
  platform::ui::TButton* Button2;
  platform::ui::TBevel* Bevel1;
  platform::ui::TLabel* Label1;
  platform::ui::TEdit* Edit1;
  platform::ui::TButton* Button1;
  platform::ui::TBevel* Bevel2;
  platform::ui::TLabel* Label2;
  platform::ui::TListBox* ListBox1;
  platform::ui::TPanel* Panel4;
  platform::ui::TLabel* Label3;

  // The page area; webbrowser1 is null once FormDestroy has destroyed it.
  TWebBrowserArea* WebBrowserArea;
  display::TEmbeddedWB* webbrowser1() const { return m_browser.get(); }

  platform::ui::TTimer* Timer1;

  // Threads that search pages ahead of the all-pages search's walk; 0: the
  // walk does all on its own thread.
  unsigned SearchHelpers;

 private:
  void BuildToolbar();
  void BuildSearchPanel();
  void ConnectHandlers();
  // The browser control; raises std::logic_error once it is destroyed.
  display::TEmbeddedWB& Browser() const;
  void ProtocolModeStart();
  void FolderModeStart();
  platform::system::WideString StartUrl() const;

  std::unique_ptr<display::TEmbeddedWB> m_browser;
  // The widest line of the search list, measured as each line is added.
  int m_widestHit = 0;
};

// For a book that opens in folder mode, begins writing its pages now, ahead
// of the main window, so that the window and the browser are made meanwhile;
// FormCreate takes the extraction over. Any other book, or settings that
// cannot be read (FormCreate reports them), begin nothing.
void BeginFolderModeAhead();

}  // namespace Unit1
