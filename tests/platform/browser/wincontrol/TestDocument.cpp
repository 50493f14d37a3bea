/*
 * Registers an in-process class object and writes its class id for one content type under a
 * private classes root, so that a bind of that type can end in a document made here. The factory
 * passes one DocumentRecord by reference to its documents, which write into it what they are asked
 * to do, so the record must outlive them all. The documents parse and show nothing. Keep one
 * TestDocumentClass alive at a time, because the factory pointer, the registry key and the classes
 * root override are shared by the whole process.
 */
#include "TestDocument.h"

#include <ole2.h>
#include <hlink.h>
#include <oleidl.h>
#include <docobj.h>
#include <urlmon.h>

namespace wincontroltest {
namespace {

// The same id goes to the class object registration, the CLSID value in the registry and
// GetClassID. They have to agree, or the class found for the content type is not the one
// registered here.
constexpr CLSID kDocumentId{0x1E2F3A4B, 0x5C6D, 0x4E7F, {0x80, 0x91, 0xA2, 0xB3, 0xC4, 0xD5, 0xE6, 0xF7}};
// The whole tree under this key is deleted both before and after use, so nothing else may be kept
// there.
constexpr wchar_t kRootKey[] = L"Software\\QuillbookTestClasses";
constexpr DISPID kReadyStateId = -525;  // DISPID_READYSTATE
constexpr long kReadyStateComplete = 4;

// Counts its references with plain arithmetic, so a document relies on being used from one thread
// at a time.
class TestDocument final : public IPersistMoniker, public IHlinkTarget, public IDispatch, public IOleCommandTarget {
 public:
  explicit TestDocument(DocumentRecord& record) : m_record(record) { ++m_record.made; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    void* found = nullptr;
    if (iid == IID_IUnknown || iid == IID_IPersistMoniker || iid == IID_IPersist)
      found = static_cast<IPersistMoniker*>(this);
    else if (iid == IID_IHlinkTarget)
      found = static_cast<IHlinkTarget*>(this);
    else if (iid == IID_IDispatch)
      found = static_cast<IDispatch*>(this);
    else if (iid == IID_IOleCommandTarget)
      found = static_cast<IOleCommandTarget*>(this);
    *object = found;
    // The out pointer has already been set to null here, as COM asks of a failed query.
    if (!found) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_refs); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = --m_refs;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // IPersistMoniker
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override {
    if (!id) return E_POINTER;
    *id = kDocumentId;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
  // Notes the address and reports success without binding to the moniker or reading any content. A
  // missing moniker or a failed name lookup still counts as a load, but leaves the previous
  // loadedUrl in place.
  HRESULT STDMETHODCALLTYPE Load(BOOL, IMoniker* moniker, LPBC, DWORD) override {
    ++m_record.loaded;
    LPOLESTR name = nullptr;
    if (moniker && SUCCEEDED(moniker->GetDisplayName(nullptr, nullptr, &name)) && name) {
      m_record.loadedUrl = name;
      ::CoTaskMemFree(name);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Save(IMoniker*, LPBC, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SaveCompleted(IMoniker*, LPBC) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetCurMoniker(IMoniker** moniker) override {
    if (moniker) *moniker = nullptr;
    return E_NOTIMPL;
  }

  // IHlinkTarget
  HRESULT STDMETHODCALLTYPE SetBrowseContext(IHlinkBrowseContext*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetBrowseContext(IHlinkBrowseContext** context) override {
    if (context) *context = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Navigate(DWORD, LPCWSTR) override {
    ++m_record.navigated;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMoniker(LPCWSTR, DWORD, IMoniker** moniker) override {
    if (moniker) *moniker = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetFriendlyName(LPCWSTR, LPWSTR* name) override {
    if (name) *name = nullptr;
    return E_NOTIMPL;
  }

  // IOleCommandTarget: every command is noted and done.
  HRESULT STDMETHODCALLTYPE QueryStatus(const GUID*, ULONG count, OLECMD* commands, OLECMDTEXT*) override {
    // Marks each command as both supported and enabled, so a caller that asks first has no reason
    // to hold back its Exec.
    for (ULONG i = 0; i < count; ++i) commands[i].cmdf = OLECMDF_SUPPORTED | OLECMDF_ENABLED;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Exec(const GUID* group, DWORD id, DWORD option, VARIANT* in, VARIANT*) override {
    DocumentRecord::Command command;
    command.standardGroup = group == nullptr;
    if (group) command.group = *group;
    command.id = id;
    command.option = option;
    // Only an array of variants is unpacked; with any other argument the command is still
    // recorded, with no texts.
    if (in && in->vt == (VT_ARRAY | VT_VARIANT) && in->parray) {
      LONG low = 0;
      // Starting with high below low makes the loop run zero times if the bounds can't be read.
      // Both bounds are inclusive: 0 and 2 give three texts.
      LONG high = -1;
      ::SafeArrayGetLBound(in->parray, 1, &low);
      ::SafeArrayGetUBound(in->parray, 1, &high);
      for (LONG i = low; i <= high; ++i) {
        VARIANT item;
        ::VariantInit(&item);
        ::SafeArrayGetElement(in->parray, &i, &item);
        // An element that is not a string is kept as an empty text, so positions in texts still
        // match those in the array.
        command.texts.push_back(item.vt == VT_BSTR && item.bstrVal ? item.bstrVal : L"");
        ::VariantClear(&item);
      }
    }
    m_record.commands.push_back(command);
    return S_OK;
  }

  // IDispatch: the ready state alone, complete from the start.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  // Names are not resolved, so a caller reaches the ready state by its numeric id alone.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                   UINT*) override {
    // With id -525 and a place for the result, the answer is the integer 4; any other request is
    // refused as an unknown member.
    if (id != kReadyStateId || !result) return DISP_E_MEMBERNOTFOUND;
    ::VariantInit(result);
    result->vt = VT_I4;
    result->lVal = kReadyStateComplete;
    return S_OK;
  }

 private:
  ~TestDocument() = default;

  // Starts at zero, so the creator must take a reference before handing the object to anyone.
  LONG m_refs = 0;
  DocumentRecord& m_record;
};

// Not reference counted: AddRef and Release return fixed numbers, and the TestDocumentClass
// constructor decides when a factory is deleted.
class TestDocumentFactory final : public IClassFactory {
 public:
  explicit TestDocumentFactory(DocumentRecord& record) : m_record(record) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
    *object = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  // Lives as long as the class object is registered: a member of the class.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* document = new TestDocument(m_record);
    // This temporary reference keeps the document alive during the query. On success the count
    // goes 1, 2, 1 and the caller owns what is left; on an unsupported interface it goes 1, 0 and
    // Release deletes the document.
    document->AddRef();
    const HRESULT result = document->QueryInterface(iid, object);
    document->Release();
    return result;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  DocumentRecord& m_record;
};

}  // namespace

TestDocumentClass::TestDocumentClass(DocumentRecord& record, const std::wstring& contentType) {
  // Outlives the object that made it: the destructor revokes the registration but leaves the
  // factory to be deleted by the next constructor, by which time the earlier registration must be
  // gone.
  static TestDocumentFactory* factory = nullptr;
  delete factory;
  factory = new TestDocumentFactory(record);
  ::CoRegisterClassObject(kDocumentId, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_cookie);
  ::RegDeleteTreeW(HKEY_CURRENT_USER, kRootKey);
  // If the key or the override fails, the constructor stops with m_typeKey still false, so
  // Registered() reports false even when the class object was registered.
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, kRootKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_root, nullptr) !=
          ERROR_SUCCESS ||
      ::RegOverridePredefKey(HKEY_CLASSES_ROOT, m_root) != ERROR_SUCCESS)
    return;
  const std::wstring typeKey = L"MIME\\Database\\Content Type\\" + contentType;
  HKEY key = nullptr;
  // The override is already in force, so this path under HKEY_CLASSES_ROOT is created inside the
  // test's own key and not in the real classes root.
  if (::RegCreateKeyExW(HKEY_CLASSES_ROOT, typeKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
      ERROR_SUCCESS) {
    wchar_t id[64] = {};
    ::StringFromGUID2(kDocumentId, id, 64);
    // The size is in bytes and includes the ending null: a GUID string of 38 characters gives 39 *
    // 2 = 78.
    m_typeKey = ::RegSetValueExW(key, L"CLSID", 0, REG_SZ, reinterpret_cast<const BYTE*>(id),
                                 static_cast<DWORD>((::wcslen(id) + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    ::RegCloseKey(key);
  }
}

TestDocumentClass::~TestDocumentClass() {
  // Revoking comes first so that no new document is made during the teardown. The override is then
  // lifted before its key is closed and the tree deleted, so HKEY_CLASSES_ROOT never points at a
  // deleted key.
  if (m_cookie) ::CoRevokeClassObject(m_cookie);
  ::RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
  if (m_root) ::RegCloseKey(m_root);
  ::RegDeleteTreeW(HKEY_CURRENT_USER, kRootKey);
}

}  // namespace wincontroltest
