/*
 * Runs the life of a COM server: it reads the start mode from the command line, has each factory
 * update its registry entries, puts the class objects on offer and asks the program to quit when
 * the last counted object is gone. One shared TComServer holds the factory list, the start mode
 * and the object count. Factories belong in the list before Initialize, which walks it once;
 * Finalize revokes and releases them and sets the mode back to Standalone.
 */
#include "platform/com/ComServer.h"

#include "platform/com/ClassTable.h"
#include "platform/system/Text.h"

namespace platform::com {
namespace {


}  // namespace

bool IsCommandLineSwitch(std::string_view argument, std::string_view name) {
  if (argument.empty() || (argument.front() != '/' && argument.front() != '-')) return false;
  // Only one leading character is dropped, so "-REGSERVER" fits REGSERVER while "--REGSERVER" does
  // not.
  return platform::system::SameTextAscii(argument.substr(1), name);
}

StartMode ParseStartMode(std::span<const std::string> arguments) {
  const auto has = [&](std::string_view name) {
    for (const std::string& argument : arguments)
      if (IsCommandLineSwitch(argument, name)) return true;
    return false;
  };
  // The order of these tests decides, not the order on the command line: -EMBEDDING followed by
  // -REGSERVER still gives RegServer.
  if (has("REGSERVER")) return StartMode::RegServer;
  if (has("UNREGSERVER")) return StartMode::UnregServer;
  if (has("AUTOMATION")) return StartMode::Automation;
  if (has("EMBEDDING")) return StartMode::Embedding;
  return StartMode::Standalone;
}

TComServer& TComServer::Instance() {
  // Never destroyed: objects released during the program's exit still count
  // themselves out here.
  static TComServer* server = new TComServer;
  return *server;
}

void TComServer::AddFactory(ComPtr<TComObjectFactory> factory) {
  if (factory) m_factories.push_back(std::move(factory));
}

void TComServer::RemoveFactory(const CLSID& classId) {
  for (auto it = m_factories.begin(); it != m_factories.end();) {
    if ((*it)->ClassId() == classId) {
      (*it)->RevokeClassObject();
      // erase returns the next valid position, so the iterator is stepped by hand only when
      // nothing was removed.
      it = m_factories.erase(it);
    } else {
      ++it;
    }
  }
}

bool TComServer::Initialize(std::span<const std::string> arguments, const std::string& programFile) {
  m_startMode = ParseStartMode(arguments);
  if (!m_comInitialized) m_comInitialized = SUCCEEDED(CoInitialize(nullptr));

  // Every start but an unregistering one writes the entries, so a standalone start refreshes them
  // too.
  const bool registering = m_startMode != StartMode::UnregServer;
  bool written = true;
  for (const ComPtr<TComObjectFactory>& factory : m_factories) {
    // A failing factory is only noted, so that the others still get their turn.
    try {
      factory->UpdateRegistry(registering, programFile);
    } catch (const std::exception&) {
      written = false;
    }
  }
  if (!written && m_startMode == StartMode::RegServer && OnRegistrationError)
    OnRegistrationError(kRegistryErrorText);
  if (m_startMode == StartMode::RegServer || m_startMode == StartMode::UnregServer) return false;

  for (const ComPtr<TComObjectFactory>& factory : m_factories) factory->RegisterClassObject();
  // Comes after the loop, so that class objects registered as suspended become available together.
  CoResumeClassObjects();
  return true;
}

void TComServer::Finalize() {
  // The table is emptied before the factories go, so that nothing released
  // here finds itself still on it.
  std::vector<ComPtr<TComObjectFactory>> factories = std::move(m_factories);
  m_factories.clear();
  for (const ComPtr<TComObjectFactory>& factory : factories) factory->RevokeClassObject();
  factories.clear();
  // Balances only a CoInitialize that succeeded, and only after the class objects are revoked.
  if (m_comInitialized) {
    CoUninitialize();
    m_comInitialized = false;
  }
  m_startMode = StartMode::Standalone;
}

void TComServer::CountObject(bool created) {
  if (created) {
    ++m_objectCount;
    return;
  }
  if (m_objectCount > 0) --m_objectCount;
  if (m_objectCount == 0 && (m_startMode == StartMode::Automation || m_startMode == StartMode::Embedding) &&
      OnQuitRequest)
    OnQuitRequest();
}

bool TComServer::CanCloseWithLiveObjects(const AskYesNo& askYesNo) const {
  if (m_objectCount == 0 || !askYesNo) return true;
  return askYesNo(kServerWarningCaption, kServerWarningText);
}

}  // namespace platform::com
