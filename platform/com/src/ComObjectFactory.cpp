/*
 * Creates instances of one COM class on request, builds and writes its registry entries, and
 * enters the factory in the class table. CreateInstance works through the new object's inner
 * unknown, so the same steps serve plain and aggregated instances. The registry functions derive
 * their keys from the class id and the ProgId, and m_cookie remembers the class table entry
 * between registering and revoking.
 */
#include "platform/com/ComObjectFactory.h"

#include <filesystem>

#include "ServerPath.h"
#include "platform/com/ClassTable.h"
#include "platform/com/ComServer.h"
#include "platform/registry/Registry.h"

namespace platform::com {

using platform::registry::ERegistryException;
using platform::registry::RootKey;
using platform::registry::TRegistry;

TComObjectFactory::TComObjectFactory(const CLSID& classId, std::string className, std::string description,
                                     Instancing instancing, ThreadingModel threadingModel,
                                     CreateFunction create)
    : m_classId(classId),
      m_className(std::move(className)),
      m_description(std::move(description)),
      m_instancing(instancing),
      m_threadingModel(threadingModel),
      m_create(std::move(create)) {}

TComObjectFactory::~TComObjectFactory() = default;

HRESULT QB_STDCALL TComObjectFactory::CreateInstance(IUnknown* outer, const IID& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // The outer object needs the inner unknown to control the instance's lifetime; any other
  // interface would delegate its counting back to the outer object.
  if (outer && iid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  TComObject* instance = nullptr;
  try {
    instance = m_create(outer);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
  if (!instance) return E_OUTOFMEMORY;
  // The reference held across the question makes an instance that does not
  // answer iid go again when it is dropped.
  IUnknown* inner = instance->InnerUnknown();
  // The count goes from 0 to 1 here. A successful query makes it 2 and the Release below leaves
  // the caller's 1; a failed one leaves 1, so the Release reaches 0 and deletes the instance.
  inner->AddRef();
  const HRESULT result = inner->QueryInterface(iid, object);
  inner->Release();
  return result;
}

HRESULT QB_STDCALL TComObjectFactory::LockServer(BOOL lock) {
  TComServer::Instance().CountObject(lock != 0);
  return S_OK;
}

std::string TComObjectFactory::ProgId(const std::string& programFile) const {
  // Only the last extension is dropped: "Tool.v2.exe" with class "Item" gives "Tool.v2.Item".
  return std::filesystem::path(programFile).stem().string() + "." + m_className;
}

std::vector<RegistryEntry> TComObjectFactory::RegistryEntries(const std::string& programFile) const {
  const std::string classKey = "CLSID\\" + GuidToString(m_classId);
  const std::string progId = ProgId(programFile);
  return {
      {classKey, m_description},
      {classKey + "\\LocalServer32", LocalServerPath(programFile)},
      {progId, m_description},
      {progId + "\\Clsid", GuidToString(m_classId)},
      {classKey + "\\ProgID", progId},
  };
}

std::vector<std::string> TComObjectFactory::RegistryRemovalKeys(const std::string& programFile) const {
  const std::string classKey = "CLSID\\" + GuidToString(m_classId);
  const std::string progId = ProgId(programFile);
  // The exact reverse of the order in RegistryEntries, so each subkey goes before the key that
  // contains it.
  return {classKey + "\\ProgID", progId + "\\Clsid", progId, classKey + "\\LocalServer32", classKey};
}

void TComObjectFactory::UpdateRegistry(bool registering, const std::string& programFile) const {
  TRegistry registry;
  registry.SetRootKey(RootKey::ClassesRoot);
  if (!registering) {
    for (const std::string& key : RegistryRemovalKeys(programFile)) registry.DeleteKey("\\" + key);
    return;
  }
  for (const RegistryEntry& entry : RegistryEntries(programFile)) {
    // A failure here ends the loop by exception; entries written before it stay in the registry.
    if (!registry.OpenKey("\\" + entry.key, true))
      throw ERegistryException("cannot create key " + entry.key);
    registry.WriteString("", entry.value);
    registry.CloseKey();
  }
}

HRESULT TComObjectFactory::RegisterClassObject() {
  if (m_cookie != 0) return S_OK;
  // Internal and MultiInstance both register for multiple use.
  const DWORD use = m_instancing == Instancing::SingleInstance ? REGCLS_SINGLEUSE : REGCLS_MULTIPLEUSE;
  return CoRegisterClassObject(m_classId, this, CLSCTX_LOCAL_SERVER, use | REGCLS_SUSPENDED, &m_cookie);
}

void TComObjectFactory::RevokeClassObject() {
  if (m_cookie == 0) return;
  const DWORD cookie = m_cookie;
  // Cleared before the revoke, which drops the table's reference; if that was the last one, this
  // factory is destroyed and its members must not be touched afterwards.
  m_cookie = 0;
  CoRevokeClassObject(cookie);
}

}  // namespace platform::com
