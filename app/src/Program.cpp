#include "app/Program.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/CloseRequest.h"
#include "archive/EntryNames.h"
#include "archive/SimExe.h"
#include "archive/StartupGuards.h"
#include "display/eProtocol.h"
#include "platform/browser/urlmon/UrlmonRouter.h"
#include "platform/com/ClassTable.h"
#include "platform/com/ComServer.h"
#include "platform/system/ProgramFile.h"
#include "platform/ui/Application.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/MessageBox.h"
#include "reader/ReaderState.h"
#include "reader/TForm1.h"
#include "reader/TForm2.h"
#include "splash/TSplashScreen.h"

namespace app {
namespace {

namespace ui = platform::ui;

// One module's start and end; the end runs only when the start has run.
struct Module {
  const char* name;
  std::function<void()> initialize;
  std::function<void()> finalize;
};

// Module finalisations in the reverse order of the initialisations that ran.
class ModuleChain {
 public:
  void Start(Module module) {
    if (module.initialize) module.initialize();
    m_started.push_back(std::move(module));
  }
  ~ModuleChain() {
    for (auto it = m_started.rbegin(); it != m_started.rend(); ++it) {
      try {
        if (it->finalize) it->finalize();
      } catch (const std::exception& error) {
        std::fprintf(stderr, "quillbook: finalising %s: %s\n", it->name, error.what());
      }
    }
  }

 private:
  std::vector<Module> m_started;
};

// The splash holder: the splash time as read at start; the splash is on
// when it is not empty. It lives until the program ends.
std::string& SplashHolder() {
  static std::string holder;
  return holder;
}

// Steps 8.2 to 8.4 of the start: the window takes the picture's size (it
// has no frame, so that is its client size too), goes to the middle of the
// screen and in front of everything.
void ShowSplash(Splash::TSplashScreen& splash) {
  const ui::TBitmap& picture = splash.Image1->Picture();
  splash.SetWidth(picture.Width());
  splash.SetHeight(picture.Height());
  splash.CenterOnScreen();
  splash.Show();
  splash.BringToFront();
}

void ReportUncaught(ui::TApplication* application, const std::exception& error) {
  if (application) {
    application->ShowLastResortError(error);
  } else {
    std::fprintf(stderr, "Application Error\n%s\n", ui::TApplication::LastResortText(error).c_str());
  }
}

// The COM server support asks before the main window closes while objects
// it served are still alive; the window's own close query runs first.
void AskBeforeClosingWithLiveObjects(ui::TForm& mainForm) {
  mainForm.OnCloseQuery = [own = std::move(mainForm.OnCloseQuery)](ui::TObject* sender, bool& canClose) {
    if (own) own(sender, canClose);
    if (!canClose) return;
    canClose = platform::com::TComServer::Instance().CanCloseWithLiveObjects(
        [](std::string_view caption, std::string_view text) {
          return ui::Application().MessageBox(std::string(text), std::string(caption),
                                              ui::MB_YESNO | ui::MB_ICONWARNING | ui::MB_DEFBUTTON2) ==
                 ui::IDYES;
        });
  };
}

// Start-up ends early: a close was requested before the window loop.
struct StartUpEnded {};

// A close requested from outside is taken on the main thread. Before the
// window loop the start-up ends where it is (nothing of a reader window
// has been shown, so there is nothing to close the normal way); once the
// loop runs, the main window closes as by its close box, its bookmark
// saved. Either way the loop ends, every modal box with it, and the
// windows' destruction cleans up as at every end.
void TakeCloseRequest(ui::TApplication& application, bool loopRunning) {
  if (!SimExe::CloseRequested() || application.Terminated()) return;
  application.Terminate();
  if (loopRunning && application.MainForm()) application.MainForm()->Close();
}

// How often the loop, or any nested loop, looks for a close request.
constexpr unsigned kCloseRequestCheckMs = 50;

}  // namespace

std::optional<ui::TMsgResult> AnswerWhileClosing(const ui::TMessageBoxRequest& request) {
  if (!SimExe::CloseRequested()) return std::nullopt;
  return request.Buttons == ui::TMsgButtons::YesNo ? ui::TMsgResult::No : ui::TMsgResult::Ok;
}

int RunProgram(const std::vector<std::string>& arguments, const TProgramParts& parts) {
  std::unique_ptr<ui::TApplication> application;
  platform::browser::urlmon::UrlmonRouter router;
  const std::string programFile =
      parts.programFile.empty() ? platform::system::ProgramFilePath() : parts.programFile;
  const std::function<void()> loadSelfImage = [&parts] {
    if (parts.programFile.empty()) {
      SimExe::LoadSelfImage();
    } else {
      SimExe::LoadSelfImageFrom(parts.programFile);
    }
  };
  int exitCode = 0;
  bool loopRunning = false;
  const auto endStartUpWhenCloseRequested = [&application] {
    if (!SimExe::CloseRequested()) return;
    if (application) TakeCloseRequest(*application, false);
    throw StartUpEnded{};
  };
  {
    ModuleChain modules;
    try {
      // Phase A: module initialisation, in the order the program depends on.
      modules.Start({"window framework",
                     [&] {
                       application = std::make_unique<ui::TApplication>(parts.makeBackend());
                       if (parts.prepareBackend) parts.prepareBackend(application->GetBackend());
                       application->GetBackend().StartTimer(kCloseRequestCheckMs, [&application, &loopRunning] {
                         TakeCloseRequest(*application, loopRunning);
                       });
                     },
                     [&] { application.reset(); }});
      // The start-up guards belong first among the program's own modules;
      // their finalisation releases the self image.
      modules.Start({"SimExe",
                     [&] {
                       SimExe::TStartupHooks guards;
                       guards.programFile = programFile;
                       guards.firstArgument = arguments.empty() ? std::string() : arguments.front();
                       guards.waitMessages = [&application](std::uint32_t ms) { application->WaitMessages(ms); };
                       guards.postQuit = [&application] { application->PostQuitMessage(); };
                       guards.loadSelfImage = loadSelfImage;
                       if (parts.adjustStartupGuards) parts.adjustStartupGuards(guards);
                       SimExe::RunStartupGuards(guards);
                     },
                     [] { SimExe::ReleaseSelfImage(); }});
      endStartUpWhenCloseRequested();
      // The browser's engine starts while the book is read, unless the
      // program only writes or removes its class registration and ends.
      const platform::com::StartMode startMode = platform::com::ParseStartMode(arguments);
      if (parts.startBrowserEngine && startMode != platform::com::StartMode::RegServer &&
          startMode != platform::com::StartMode::UnregServer)
        parts.startBrowserEngine();
      modules.Start({"OLE",
                     [] { platform::com::CoInitialize(nullptr); },
                     [] { platform::com::CoUninitialize(); }});
      modules.Start({"COM server",
                     [&] {
                       auto& server = platform::com::TComServer::Instance();
                       server.OnQuitRequest = [] {
                         if (ui::HasApplication()) ui::Application().PostQuitMessage();
                       };
                       server.OnRegistrationError = [](std::string_view message) {
                         if (ui::HasApplication()) ui::Application().ShowMessage(std::string(message));
                       };
                     },
                     [] {
                       auto& server = platform::com::TComServer::Instance();
                       server.Finalize();
                       server.OnQuitRequest = nullptr;
                       server.OnRegistrationError = nullptr;
                     }});
      modules.Start({"eProtocol", [] { eProtocol::InitializeModule(); }, [] { eProtocol::FinalizeModule(); }});
      modules.Start({"Splash", nullptr, [] {
                       Splash::FinalizeModule();
                       SplashHolder().clear();
                     }});
      modules.Start({"Unit2", nullptr, nullptr});
      modules.Start({"Unit1", nullptr, [] { Unit1::FinalizeModule(); }});
      endStartUpWhenCloseRequested();

      // Phase B: the program body.
      loadSelfImage();
      SplashHolder() = SimExe::GetEntry(SimExe::kSplashSecondsEntry);
      Splash::TSplashScreen* splash = nullptr;
      if (!SplashHolder().empty()) {
        // The body has just read the program file; the splash would read
        // the same bytes again (hundreds of megabytes for a large book) and
        // drop the entry index with them, so it reloads only an empty image.
        splash = application->CreateOwnedForm<Splash::TSplashScreen>([&loadSelfImage] {
          if (SimExe::SelfImage().empty()) loadSelfImage();
        });
        ShowSplash(*splash);
      }
      endStartUpWhenCloseRequested();

      if (!platform::com::TComServer::Instance().Initialize(arguments, programFile)) return 0;
      // Folder mode's pages are written while the windows are made.
      Unit1::BeginFolderModeAhead();

      // Nothing is dispatched until the window loop, so the splash is drawn
      // now and stays on screen while the main window is made.
      if (splash && application->HasForm(splash)) splash->Repaint();

      application->SetTitle("");
      application->CreateForm<Unit1::TForm1>(parts.makeWebViews(TWebViewServices{router, application->GetBackend()}));
      endStartUpWhenCloseRequested();
      AskBeforeClosingWithLiveObjects(*application->MainForm());
      application->CreateForm<Unit2::TForm2>();
      endStartUpWhenCloseRequested();
      if (parts.beforeLoop) parts.beforeLoop();
      loopRunning = true;
      application->Run();
      loopRunning = false;

      // Phase C: the windows go first, then the modules in reverse order.
      application->DestroyForms();
    } catch (const StartUpEnded&) {
      // A requested close is a normal end.
    } catch (const SimExe::EClosing&) {
    } catch (const std::exception& error) {
      ReportUncaught(application.get(), error);
      exitCode = 1;
    } catch (...) {
      ReportUncaught(application.get(), std::runtime_error("Unknown error"));
      exitCode = 1;
    }
    if (application) application->DestroyForms();
  }
  return exitCode;
}

}  // namespace app
