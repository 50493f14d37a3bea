#include "reader/TForm1.h"

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>

#include "archive/EntryNames.h"
#include "archive/FolderMode.h"
#include "archive/SimExe.h"
#include "display/BookNamespace.h"
#include "display/eProtocol.h"
#include "platform/system/CodePage.h"
#include "platform/system/Paths.h"
#include "platform/ui/Application.h"
#include "reader/DesignPictures.h"
#include "reader/ReaderState.h"
#include "FolderBookmark.h"
#include "PageSearch.h"
#include "ReaderText.h"
#include "settings/Color.h"
#include "settings/EntryToLines.h"
#include "settings/Trim.h"

namespace Unit1 {

using platform::system::AnsiToWide;
using platform::system::WideToAnsi;
using platform::system::WideToPath;
namespace ui = platform::ui;

namespace {

// How long one turn of the wait for the first page may sleep before the
// view's state is looked at again; the view's own events wake it sooner.
constexpr unsigned kFirstPageWaitTurnMs = 100;

ui::TColor ToUiColor(const std::string& text) { return static_cast<ui::TColor>(settings::ColorFromString(text)); }

}  // namespace

TForm1::TForm1(WebViewFactory makeWebView) : SearchHelpers(DefaultSearchHelpers()) {
  SetName("Form1");
  SetCaption("eBook");
  SetColor(ui::clBtnFace);
  SetFont(ui::TFont{});
  BuildToolbar();
  BuildSearchPanel();

  WebBrowserArea = Add<TWebBrowserArea>();
  WebBrowserArea->SetName("webbrowser1");
  WebBrowserArea->SetAlign(ui::TAlign::alClient);
  m_browser = std::make_unique<display::TEmbeddedWB>(makeWebView(*WebBrowserArea));
  WebBrowserArea->SetBrowser(m_browser.get());

  Timer1 = Add<ui::TTimer>();
  Timer1->SetName("Timer1");
  Timer1->SetInterval(5000);
  Timer1->SetEnabled(false);

  ConnectHandlers();
  SetVisible(true);
}

void TForm1::ConnectHandlers() {
  OnCreate = [this](ui::TObject* sender) { FormCreate(sender); };
  OnDestroy = [this](ui::TObject* sender) { FormDestroy(sender); };
  OnShow = [this](ui::TObject* sender) { FormShow(sender); };
  OnClose = [this](ui::TObject* sender, ui::TCloseAction& action) { FormClose(sender, action); };

  // Entry n - 1 belongs to SpeedButton n, so the order here decides which button does what.
  const std::array<void (TForm1::*)(ui::TObject*), 9> toolbar{
      &TForm1::SpeedButton1Click, &TForm1::SpeedButton2Click, &TForm1::SpeedButton3Click,
      &TForm1::SpeedButton4Click, &TForm1::SpeedButton5Click, &TForm1::SpeedButton6Click,
      &TForm1::SpeedButton7Click, &TForm1::SpeedButton8Click, &TForm1::SpeedButton9Click};
  for (int n = 1; n <= 9; ++n) {
    // The member pointer is copied into the handler; a reference to the local table would dangle
    // once this method returns.
    SpeedButton(n)->OnClick = [this, click = toolbar[static_cast<std::size_t>(n - 1)]](ui::TObject* sender) {
      (this->*click)(sender);
    };
  }
  Image1->OnClick = [this](ui::TObject* sender) { Image1Click(sender); };
  Timer1->OnTimer = [this](ui::TObject* sender) { Timer1Timer(sender); };

  SpeedButton10->OnClick = [this](ui::TObject* sender) { SpeedButton10Click(sender); };
  Splitter1->OnMoved = [this](ui::TObject* sender) { Splitter1Moved(sender); };
  Button2->OnClick = [this](ui::TObject* sender) { Button2Click(sender); };
  Button1->OnClick = [this](ui::TObject* sender) { Button1Click(sender); };
  Edit1->OnKeyPress = [this](ui::TObject* sender, char& key) { Edit1KeyPress(sender, key); };
  ListBox1->OnClick = [this](ui::TObject* sender) { ListBox1Click(sender); };

  // The browser raises its events straight from its loop, so the two that
  // may fail go through the dispatcher as every other handler does; the two
  // hooks only read state and must answer at once.
  m_browser->OnCommandStateChange = [this](std::int32_t command, bool enable) {
    ui::Application().Dispatch([&] { webbrowser1CommandStateChange(command, enable); });
  };
  m_browser->OnDocumentComplete = [this](const void* document, const platform::system::WideString& url) {
    ui::Application().Dispatch([&] { webbrowser1DocumentComplete(document, url); });
  };
  m_browser->OnShowContextMenu = [this](std::uint32_t menuId, const display::TPoint& point, const void* target,
                                        const void* context) {
    return webbrowser1ShowContextMenu(menuId, point, target, context);
  };
  m_browser->OnTranslateAccelerator = [this](const platform::browser::KeyMessage& message, const void* group,
                                             std::uint32_t commandId) {
    return webbrowser1TranslateAccelerator(message, group, commandId);
  };
}

display::TEmbeddedWB& TForm1::Browser() const {
  if (!m_browser) throw std::logic_error("the browser has been destroyed");
  return *m_browser;
}

TForm1::~TForm1() {
  // Needed when FormDestroy has not run: m_browser is destroyed as a member right after this body,
  // and the area must not keep its address.
  if (WebBrowserArea) WebBrowserArea->SetBrowser(nullptr);
}

void TForm1::BuildToolbar() {
  Panel1 = Add<ui::TPanel>();
  Panel1->SetName("Panel1");
  Panel1->SetAlign(ui::TAlign::alTop);
  Panel1->SetHeight(50);
  Panel1->SetBevelOuter(ui::TBevelCut::bvNone);
  Panel1->SetColor(ui::clBtnFace);

  for (int n = 1; n <= 9; ++n) {
    auto* button = Panel1->Add<ui::TSpeedButton>();
    button->SetName("SpeedButton" + std::to_string(n));
    // The left edge of 0 is provisional: set_toolbar places the buttons it shows side by side.
    button->SetBounds(0, 1, 57, 48);
    button->SetFlat(true);
    button->SetLayout(ui::TButtonLayout::blGlyphTop);
    button->SetGlyph(DesignGlyph(n));
    // Shown by set_toolbar when position n of the feature string is '1'.
    button->SetVisible(false);
    SpeedButtons[static_cast<std::size_t>(n - 1)] = button;
  }

  Image1 = Panel1->Add<ui::TImage>();
  Image1->SetName("Image1");
  const ui::TBitmap logo = DesignLogo();
  Image1->SetAlign(ui::TAlign::alRight);
  Image1->SetWidth(logo.Width());
  Image1->SetPicture(logo);
  Image1->SetCursor(ui::TCursor::crHandPoint);
}

void TForm1::BuildSearchPanel() {
  // Default settings supply the texts until FormCreate puts in the book's own. Button1 gets no
  // caption here, since FormCreate copies it from SpeedButton6.
  const settings::TBookSettings defaults;

  Panel2 = Add<ui::TPanel>();
  Panel2->SetName("Panel2");
  Panel2->SetAlign(ui::TAlign::alLeft);
  Panel2->SetWidth(185);
  Panel2->SetBorderWidth(2);
  Panel2->SetVisible(false);

  Splitter1 = Add<ui::TSplitter>();
  Splitter1->SetName("Splitter1");
  Splitter1->SetAlign(ui::TAlign::alLeft);
  // The left edge equals Panel2's width, so the splitter starts where the panel ends; change the
  // two together.
  Splitter1->SetBounds(185, 0, 7, Splitter1->Height());
  Splitter1->SetBeveled(true);
  Splitter1->SetMinSize(163);
  Splitter1->SetAutoSnap(false);
  Splitter1->SetVisible(false);

  Panel3 = Panel2->Add<ui::TPanel>();
  Panel3->SetName("Panel3");
  Panel3->SetAlign(ui::TAlign::alTop);
  Panel3->SetHeight(182);
  Panel3->SetBevelOuter(ui::TBevelCut::bvNone);

  SpeedButton10 = Panel3->Add<ui::TSpeedButton>();
  SpeedButton10->SetName("SpeedButton10");
  SpeedButton10->SetBounds(157, 2, 20, 17);
  SpeedButton10->SetCaption("X");
  ui::TFont bold;
  bold.Bold = true;
  SpeedButton10->SetFont(bold);
  SpeedButton10->SetHint(defaults.SearchText(5));
  SpeedButton10->SetShowHint(true);

  auto bevel = [this](const char* name, int top) {
    auto* line = Panel3->Add<ui::TBevel>();
    line->SetName(name);
    line->SetBounds(8, top, 161, 9);
    line->SetShape(ui::TBevelShape::bsTopLine);
    return line;
  };
  auto label = [](ui::TWinControl* parent, const char* name, int left, int top, const std::string& caption) {
    auto* text = parent->Add<ui::TLabel>();
    text->SetName(name);
    // Moves the label but keeps the size it already has.
    text->SetBounds(left, top, text->Width(), text->Height());
    text->SetCaption(caption);
    return text;
  };

  Bevel3 = bevel("Bevel3", 24);
  Label4 = label(Panel3, "Label4", 8, 32, defaults.SearchText(1));
  Button2 = Panel3->Add<ui::TButton>();
  Button2->SetName("Button2");
  Button2->SetBounds(8, 56, 105, 17);
  Button2->SetCaption(defaults.SearchText(2));
  Bevel1 = bevel("Bevel1", 80);
  Label1 = label(Panel3, "Label1", 8, 88, defaults.SearchText(3));
  Edit1 = Panel3->Add<ui::TEdit>();
  Edit1->SetName("Edit1");
  Edit1->SetBounds(8, 104, 164, 21);
  Button1 = Panel3->Add<ui::TButton>();
  Button1->SetName("Button1");
  Button1->SetBounds(113, 128, 59, 17);
  Bevel2 = bevel("Bevel2", 152);
  Label2 = label(Panel3, "Label2", 8, 166, defaults.SearchText(4));

  Panel4 = Panel2->Add<ui::TPanel>();
  Panel4->SetName("Panel4");
  Panel4->SetAlign(ui::TAlign::alBottom);
  Panel4->SetHeight(18);
  Panel4->SetBevelOuter(ui::TBevelCut::bvNone);
  Label3 = label(Panel4, "Label3", 8, 3, "");

  // Takes the room that Panel3 at the top and Panel4 at the bottom leave in Panel2.
  ListBox1 = Panel2->Add<ui::TListBox>();
  ListBox1->SetName("ListBox1");
  ListBox1->SetAlign(ui::TAlign::alClient);
  ListBox1->SetItemHeight(13);
  ListBox1->SetScrollWidth(150);
}

void TForm1::FormCreate(ui::TObject*) {
  TReaderState& state = ReaderState();
  state.bookSettings = settings::LoadBookSettings();
  // A reference into the shared state: the trimmed title and the home page set below are what
  // later page operations read.
  settings::TBookSettings& book = state.bookSettings;

  // The setting is in seconds and the timer counts milliseconds: 5 becomes 5000.
  if (FeatureIs(27, '1')) Timer1->SetInterval(static_cast<std::uint32_t>(book.interval) * 1000u);

  if (book.max) {
    SetWindowState(ui::TWindowState::wsMaximized);
  } else {
    SetBounds(Left(), Top(), book.width, book.height);
    if (book.resize) {
      SetBorderStyle(ui::TBorderStyle::bsSizeable);
    } else {
      SetBorderStyle(ui::TBorderStyle::bsSingle);
      SetBorderIcons(ui::TBorderIcons{true, true, false});
    }
    // Comes after SetBounds, because the centred position depends on the final size.
    CenterOnScreen();
  }

  for (int n = 1; n <= 9; ++n) SpeedButton(n)->SetCaption(book.ButtonCaption(n));

  Label4->SetCaption(book.SearchText(1));
  Button2->SetCaption(book.SearchText(2));
  Label1->SetCaption(book.SearchText(3));
  // Copies the caption of toolbar button 6, so it must follow the loop that sets those captions.
  Button1->SetCaption(SpeedButton(6)->Caption());
  Label2->SetCaption(book.SearchText(4));
  SpeedButton10->SetHint(book.SearchText(5));

  book.title = std::string(settings::Trim(book.title));

  doregistry();

  // A title that trims to nothing leaves the constructor's "eBook" caption in place.
  if (!book.title.empty()) {
    SetCaption(book.title);
    ui::Application().SetTitle(book.title);
    m_browser->SetApplicationTitle(book.title);
  }

  // Without DATA there is no book to open: the toolbar buttons stay hidden, no mode is started and
  // the timer stays off. FormDestroy makes the same test, so it undoes nothing in that case.
  if (book.DATA.empty()) return;

  set_toolbar();

  if (!book.start.empty()) ui::Application().ShowMessage(book.start);

  // In list mode the first line of the page list replaces the home page. This has to happen before
  // a mode starts, since StartUrl builds the first address from home.
  if (FeatureIs(20, '1')) {
    extract_olista();
    SpeedButton(1)->SetEnabled(true);
    SpeedButton(2)->SetEnabled(true);
    state.listPosition = 0;
    state.listCount = static_cast<int>(state.pageList.size());
    book.home = state.pageList.front();
  }

  m_browser->GoOnline();

  if (OpensInFolderMode(book)) {
    FolderModeStart();
  } else {
    ProtocolModeStart();
  }

  // Started last, so that the time taken to open the book does not count towards the first
  // interval; in folder mode that includes the wait for the first page.
  if (FeatureIs(27, '1')) Timer1->SetEnabled(true);
}

platform::system::WideString TForm1::StartUrl() const {
  const TReaderState& state = ReaderState();
  // A stored bookmark is already a whole address and is used without the prefix; only home gets
  // pageUrlPrefix in front.
  if (state.bookSettings.bookmark && !state.storedBookmark.empty()) return AnsiToWide(state.storedBookmark);
  return state.pageUrlPrefix + AnsiToWide(state.bookSettings.home);
}

void TForm1::ProtocolModeStart() {
  TReaderState& state = ReaderState();
  // Registration and the serving switch both come before Navigate, which asks for the first page
  // through them.
  eProtocol::RegisterBookNamespace();
  state.pageUrlPrefix = platform::system::WideString(eProtocol::kPageUrlPrefixWide);
  // The browser's location shows the address as it was opened, so one prefix serves both ways;
  // folder mode has to work its own out.
  state.locationPrefix = state.pageUrlPrefix;
  eProtocol::SetServingSwitch(true);
  m_browser->Navigate(StartUrl());
}

void TForm1::FolderModeStart() {
  TReaderState& state = ReaderState();
  ui::TApplication& app = ui::Application();
  // The window layer goes on meanwhile: the browser's engine starts up while
  // the pages are written.
  SimExe::ExtractPages(state.pageUrlPrefix, [&app] { app.ProcessMessages(); });
  // Entries are written in capitals, while pages and settings name them in
  // any case.
  // The folder and the start page are paths, UTF-8 as every path the lower
  // layers take: on Windows the 8-bit code page has no form for many users'
  // temporary folders.
  if (!m_browser->SetCaseInsensitiveRoot(WideToPath(state.pageUrlPrefix))) {
    // Pages that could read every local file are not opened; the window
    // closes, and its folder goes with it.
    app.Terminate();
    throw std::runtime_error(
        "The book's pages cannot be shown: the reader could not set up what keeps them inside their folder");
  }
  // 8-bit navigation takes UTF-8 on every system.
  m_browser->Navigate2(BookmarkInThisRunsFolder(platform::system::WideToCodePage(StartUrl(), "UTF-8"),
                                                platform::system::WideToCodePage(state.pageUrlPrefix, "UTF-8")),
                       0, 0, 0, 0);

  // The page is read from the loop, which sleeps until the view reports
  // something; a quit request ends the wait too, since after it the loop
  // handles nothing more and the page would never finish.
  app.ProcessMessages();
  while (m_browser->Busy() && !app.Terminated()) app.WaitMessages(kFirstPageWaitTurnMs);

  const std::string location = WideToAnsi(m_browser->LocationURL());
  std::string prefix = RemoveAll(location, state.bookSettings.home);
  // The location spells the home page's name as an address, escaped where
  // it holds characters an address cannot ("my%20page.htm",
  // "sch%25C3%25B6n.htm"). When the name is not found there, the whole
  // location would be the prefix and no other page would ever match it:
  // the folder's own address is the prefix then.
  const std::string folderUrl = platform::system::FileUrlFromPath(WideToPath(state.pageUrlPrefix));
  if (prefix == location && !folderUrl.empty() && location.rfind(folderUrl, 0) == 0) prefix = folderUrl;
  state.locationPrefix = AnsiToWide(prefix);
}

void BeginFolderModeAhead() {
  try {
    // Kept in a local, because the shared state is filled by FormCreate; this is why
    // OpensInFolderMode takes the settings as an argument and FeatureIs is not used here.
    const settings::TBookSettings book = settings::LoadBookSettings();
    if (OpensInFolderMode(book)) SimExe::BeginExtractPages();
  } catch (const std::exception&) {
    // FormCreate reads the settings again and reports what is wrong there.
  }
}

void TForm1::extract_olista() {
  TReaderState& state = ReaderState();
  state.pageList = settings::EntryToLines(SimExe::GetEntry(SimExe::kPageListEntry));
  if (state.pageList.empty()) state.pageList.emplace_back();
}

void TForm1::set_toolbar() {
  const settings::TBookSettings& book = ReaderState().bookSettings;

  if (!book.bgColor.empty()) Panel1->SetColor(ToUiColor(book.bgColor));
  if (!book.txColor.empty()) {
    for (int n = 1; n <= 9; ++n) SpeedButton(n)->SetFontColor(ToUiColor(book.txColor));
  }

  if (FeatureIs(19, '1')) {
    Panel1->SetVisible(false);
    Panel1->SetEnabled(false);
    return;
  }

  int x = 0;
  for (int n = 1; n <= 9; ++n) {
    if (!FeatureIs(n, '1')) continue;
    ui::TSpeedButton* button = SpeedButton(n);
    button->SetVisible(true);
    button->SetLeft(x);
    x += kToolbarPitch;
  }

  if (FeatureIs(16, '1')) {
    const std::string entry = SimExe::GetEntry(SimExe::kLogoEntry);
    ui::TBitmap logo;
    // An absent logo leaves an empty picture in an area of the design width.
    if (!entry.empty()) logo.LoadFromBytes(entry);
    Image1->SetPicture(logo);
    if (!logo.Empty()) Image1->SetWidth(logo.Width());
    if (FeatureIs(17, '1')) Image1->SetStretch(true);
  }
  if (FeatureIs(16, '2')) Image1->SetVisible(false);

  for (int n = 1; n <= 9; ++n) {
    const std::string entry = SimExe::GetEntry(SimExe::GlyphEntry(n));
    if (entry.empty()) continue;
    ui::TBitmap glyph;
    glyph.LoadFromBytes(entry);
    SpeedButton(n)->SetGlyph(glyph);
  }
}

void TForm1::FormDestroy(ui::TObject*) {
  // The browser goes even when stopping it fails, and the serving mode is
  // undone all the same: a failed stop must not leave the folder behind.
  std::exception_ptr stopError;
  if (m_browser) {
    try {
      m_browser->Stop();
    } catch (...) {
      stopError = std::current_exception();
    }
    // The area lets go first, so its Browser() cannot return a destroyed object.
    WebBrowserArea->SetBrowser(nullptr);
    m_browser.reset();
  }

  const TReaderState& state = ReaderState();
  // DATA is empty when FormCreate returned early; no mode was started then, and there is nothing
  // to undo.
  if (!state.bookSettings.DATA.empty()) {
    if (FeatureIs(18, '0')) {
      eProtocol::UnregisterBookNamespace();
    } else if (OpensInFolderMode(state.bookSettings)) {
      // Only folder mode has a folder to remove. With any other value the
      // prefix is the protocol-mode "http://quillbook/", which names no
      // folder of ours; read as a path here it would be a relative folder
      // under the working folder, which must never be deleted.
      // A path, UTF-8 as above.
      std::string folder = WideToPath(state.pageUrlPrefix);
      // The prefix ends in a slash so that entry names can follow it; the folder itself is named
      // without one, so "T/TMP1/" becomes "T/TMP1".
      if (!folder.empty() && folder.back() == '/') folder.pop_back();
      // The prefix is still empty if the extraction failed before supplying it, and then no folder
      // is deleted.
      if (!folder.empty()) SimExe::DeleteFolder(folder);
    }
  }
  // Raised again only now, so the caller learns of the failed stop after the mode has been undone.
  if (stopError) std::rethrow_exception(stopError);
}

}  // namespace Unit1
