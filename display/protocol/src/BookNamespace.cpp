/*
 * Ties the http handler class to the process's Internet session and holds the switch that
 * TeProtocol::Start reads for each book URL. One state object keeps the switch and both
 * references, so registering, unregistering and releasing work on the same pair. Unregister before
 * releasing: once the session reference is reset, UnregisterBookNamespace does nothing.
 */
#include "display/BookNamespace.h"

#include "display/eProtocol.h"
#include "platform/com/ClassTable.h"
#include "platform/com/ComPtr.h"

namespace eProtocol {
namespace {

using platform::com::ComPtr;
using platform::com::IClassFactory;
using platform::urlmon::IInternetSession;

constexpr char16_t kHttpScheme[] = u"http";

struct NamespaceState {
  bool servingSwitch = false;
  ComPtr<IClassFactory> handlerFactory;
  ComPtr<IInternetSession> internetSession;
};

// Built on first use, so it is ready whichever function is called first.
NamespaceState& State() {
  static NamespaceState state;
  return state;
}

}  // namespace

void RegisterBookNamespace() {
  NamespaceState& state = State();
  // Finds the factory by class id, so its class object must already be registered when this runs.
  platform::com::CoGetClassObject(CLASS_eProtocol, platform::com::CLSCTX_INPROC_SERVER | platform::com::CLSCTX_LOCAL_SERVER,
                                  nullptr, platform::com::IID_IClassFactory,
                                  state.handlerFactory.ReleaseAndGetVoidAddress());
  platform::urlmon::CoInternetGetSession(0, &state.internetSession, 0);
  if (state.internetSession)
    state.internetSession->RegisterNameSpace(state.handlerFactory.Get(), CLASS_eProtocol, kHttpScheme, 0, nullptr, 0);
}

void UnregisterBookNamespace() {
  NamespaceState& state = State();
  if (state.internetSession) state.internetSession->UnregisterNameSpace(state.handlerFactory.Get(), kHttpScheme);
}

void SetServingSwitch(bool on) { State().servingSwitch = on; }

bool ServingSwitch() { return State().servingSwitch; }

namespace {

ServedObserver& Observer() {
  static ServedObserver observer;
  return observer;
}

}  // namespace

void SetServedObserver(ServedObserver observer) { Observer() = std::move(observer); }

void NotifyServed(const std::string& url, std::size_t bytes) {
  // Runs inside TeProtocol::Start before the sink hears of the data, so a slow observer delays the
  // page; an empty body arrives with 0 bytes.
  if (Observer()) Observer()(url, bytes);
}

IClassFactory* HandlerFactory() { return State().handlerFactory.Get(); }

IInternetSession* InternetSession() { return State().internetSession.Get(); }

void ReleaseBookNamespace() {
  NamespaceState& state = State();
  state.internetSession.Reset();
  state.handlerFactory.Reset();
  state.servingSwitch = false;
}

}  // namespace eProtocol
