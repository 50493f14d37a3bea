#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/com/ClassFactory.h"
#include "platform/com/ComObject.h"
#include "platform/com/InterfacedObject.h"

namespace platform::com {

// How many instances one registered class object may make for clients.
enum class Instancing { Internal, SingleInstance, MultiInstance };

enum class ThreadingModel { Single, Apartment, Free, Both, Neutral };

// One value of the class registration: the default value of a key under
// HKEY_CLASSES_ROOT.
struct RegistryEntry {
  std::string key;
  std::string value;

  friend bool operator==(const RegistryEntry&, const RegistryEntry&) = default;
};

// The class factory of one TComObject class and its registration record.
class TComObjectFactory : public TInterfacedObject<IClassFactory> {
 public:
  // Makes a new instance, aggregated by outer when it is given.
  using CreateFunction = std::function<TComObject*(IUnknown* outer)>;

  TComObjectFactory(const CLSID& classId, std::string className, std::string description,
                    Instancing instancing, ThreadingModel threadingModel, CreateFunction create);

  // A new instance on every call. With an outer object only IUnknown may be
  // asked for (CLASS_E_NOAGGREGATION otherwise).
  HRESULT QB_STDCALL CreateInstance(IUnknown* outer, const IID& iid, void** object) override;
  HRESULT QB_STDCALL LockServer(BOOL lock) override;

  const CLSID& ClassId() const { return m_classId; }
  const std::string& ClassName() const { return m_className; }
  const std::string& Description() const { return m_description; }
  Instancing GetInstancing() const { return m_instancing; }
  ThreadingModel GetThreadingModel() const { return m_threadingModel; }

  // Program file name without folder and extension, "." and the class name.
  std::string ProgId(const std::string& programFile) const;
  // The registration's keys and default values, in the order they are written.
  std::vector<RegistryEntry> RegistryEntries(const std::string& programFile) const;
  // The keys the removal deletes, in order.
  std::vector<std::string> RegistryRemovalKeys(const std::string& programFile) const;
  // Writes the registration under HKEY_CLASSES_ROOT, or removes it. Writing
  // raises platform::registry::ERegistryException when a key cannot be made
  // or a value cannot be written; removal ignores keys that are missing.
  void UpdateRegistry(bool registering, const std::string& programFile) const;

  // Enters this factory in the process's class table (local server,
  // suspended until CoResumeClassObjects) and revokes it again.
  HRESULT RegisterClassObject();
  void RevokeClassObject();
  bool IsClassObjectRegistered() const { return m_cookie != 0; }

 private:
  ~TComObjectFactory() override;

  CLSID m_classId;
  std::string m_className;
  std::string m_description;
  Instancing m_instancing;
  ThreadingModel m_threadingModel;
  CreateFunction m_create;
  DWORD m_cookie = 0;
};

}  // namespace platform::com
