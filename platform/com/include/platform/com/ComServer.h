#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ComObjectFactory.h"
#include "platform/com/ComPtr.h"

namespace platform::com {

// How the program was started, from its command-line switches.
enum class StartMode { Standalone, Automation, Embedding, RegServer, UnregServer };

// True when argument is "/" or "-" followed by name, letters in any case.
bool IsCommandLineSwitch(std::string_view argument, std::string_view name);
// arguments: the command line after the program name. The switches are
// looked for in the order REGSERVER, UNREGSERVER, AUTOMATION, EMBEDDING;
// the first one present decides.
StartMode ParseStartMode(std::span<const std::string> arguments);

inline constexpr std::string_view kRegistryErrorText = "Error creating system registry entry";
inline constexpr std::string_view kServerWarningCaption = "COM Server Warning";
// The question asked when the main window closes while objects live. The
// two line breaks are "\n\n": the GTK message box shows "\r" as a glyph.
inline constexpr std::string_view kServerWarningText =
    "There are still active COM objects in this application.  One or more clients may have "
    "references to these objects, so manually closing "
    "this application may cause those client application(s) to fail.\n\n"
    "Are you sure you want to close this application?";

// Asks a yes/no question (no is the default answer); true for yes. The
// window layer provides it.
using AskYesNo = std::function<bool(std::string_view caption, std::string_view text)>;

// The program's COM server support: its table of COM classes, the start
// mode, the class registration written at start, and the count of live
// objects that decides when an automation start ends.
class TComServer {
 public:
  static TComServer& Instance();

  // Enters a factory in the program's table of COM classes.
  void AddFactory(ComPtr<TComObjectFactory> factory);
  // Revokes the factory's class object and takes it off the table.
  void RemoveFactory(const CLSID& classId);
  const std::vector<ComPtr<TComObjectFactory>>& Factories() const { return m_factories; }

  // Application initialisation: COM on this thread, then the class
  // registration of every factory written under HKEY_CLASSES_ROOT (removed
  // with UNREGSERVER), then, unless REGSERVER or UNREGSERVER was given, the
  // class objects entered in the class table and resumed. Answers false when
  // the program must end now (REGSERVER, UNREGSERVER). A failed write is
  // reported through OnRegistrationError only with REGSERVER.
  bool Initialize(std::span<const std::string> arguments, const std::string& programFile);
  // Program end: the class objects are revoked, the table emptied, COM
  // uninitialised when Initialize initialised it.
  void Finalize();

  StartMode GetStartMode() const { return m_startMode; }
  bool IsInitialized() const { return m_comInitialized; }

  // Live objects: TComObject instances and LockServer locks.
  int ObjectCount() const { return m_objectCount; }
  // Called as an object (or lock) comes and goes. When the last one goes in
  // an AUTOMATION or EMBEDDING start, OnQuitRequest asks the program to end.
  void CountObject(bool created);

  // The main window is closing: true when it may. While objects are alive the
  // warning question is asked; with no way to ask, the window closes.
  bool CanCloseWithLiveObjects(const AskYesNo& askYesNo) const;

  // Shows kRegistryErrorText; set by the window layer.
  std::function<void(std::string_view message)> OnRegistrationError;
  // Posts a quit request to the main thread; set by the application.
  std::function<void()> OnQuitRequest;

 private:
  TComServer() = default;

  std::vector<ComPtr<TComObjectFactory>> m_factories;
  StartMode m_startMode = StartMode::Standalone;
  bool m_comInitialized = false;
  int m_objectCount = 0;
};

}  // namespace platform::com
