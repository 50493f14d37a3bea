/*
 * Keeps a table of class objects inside the process, so a lookup finds only what this same process
 * has registered. Registering gives out a cookie, which later revokes the entry or asks whether it
 * is suspended, while lookup goes by class id and context. The table is shared by all threads
 * without a lock, so callers must keep their calls apart; the initialize count is kept per thread.
 */
#include "platform/com/ClassTable.h"

#include <vector>

#include "platform/com/ComPtr.h"

namespace platform::com {
namespace {

struct Registration {
  DWORD cookie;
  CLSID clsid;
  ComPtr<IUnknown> object;
  DWORD context;
  DWORD flags;
  bool suspended;
};

struct ClassTable {
  std::vector<Registration> registrations;
  // Starts at 1, because 0 is what a refused registration leaves in the caller's cookie.
  DWORD nextCookie = 1;
};

ClassTable& Table() {
  // Never destroyed, like the server: class objects may be revoked while the
  // program exits.
  static ClassTable* table = new ClassTable;
  return *table;
}

thread_local int t_initializeCount = 0;

}  // namespace

HRESULT CoRegisterClassObject(const CLSID& clsid, IUnknown* object, DWORD context, DWORD flags,
                              DWORD* cookie) {
  if (!cookie) return E_POINTER;
  *cookie = 0;
  if (!object) return E_INVALIDARG;
  ClassTable& table = Table();
  const DWORD newCookie = table.nextCookie++;
  table.registrations.push_back(
      {newCookie, clsid, ComPtr<IUnknown>(object), context, flags, (flags & REGCLS_SUSPENDED) != 0});
  *cookie = newCookie;
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
  auto& registrations = Table().registrations;
  for (auto it = registrations.begin(); it != registrations.end(); ++it) {
    if (it->cookie == cookie) {
      // The reference is released after the entry has left the table, so a
      // class object whose destruction revokes something finds a consistent table.
      ComPtr<IUnknown> object = std::move(it->object);
      registrations.erase(it);
      return S_OK;
    }
  }
  return CO_E_OBJNOTREG;
}

HRESULT CoResumeClassObjects() {
  for (Registration& registration : Table().registrations) registration.suspended = false;
  return S_OK;
}

bool IsClassObjectSuspended(DWORD cookie) {
  for (const Registration& registration : Table().registrations)
    if (registration.cookie == cookie) return registration.suspended;
  return false;
}

HRESULT CoGetClassObject(const CLSID& clsid, DWORD context, COSERVERINFO* serverInfo, const IID& iid,
                         void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // The table covers this process alone, so a request that names a server is refused.
  if (serverInfo) return E_INVALIDARG;
  const auto& registrations = Table().registrations;
  // Searched from the newest entry back, so the latest registration of a class wins. The contexts
  // need to share only one bit.
  for (auto it = registrations.rbegin(); it != registrations.rend(); ++it) {
    if (it->clsid == clsid && (it->context & context) != 0) return it->object->QueryInterface(iid, object);
  }
  return REGDB_E_CLASSNOTREG;
}

// Only a thread's first call gives S_OK; nested ones give S_FALSE, which also counts as success
// and needs its own CoUninitialize.
HRESULT CoInitialize(void*) { return t_initializeCount++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  if (t_initializeCount > 0) --t_initializeCount;
}

bool IsComInitialized() { return t_initializeCount > 0; }

}  // namespace platform::com
