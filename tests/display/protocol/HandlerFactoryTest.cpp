// The handler factory, its class registration at start, and the book's
// namespace registration for http.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/BookNamespace.h"
#include "display/eProtocol.h"
#include "platform/com/ClassTable.h"
#include "platform/com/ComServer.h"
#include "platform/registry/Registry.h"
#include "platform/urlmon/InternetSession.h"
#include "registrytest/PrivateRegistry.h"

namespace {

using platform::com::CLASS_E_NOAGGREGATION;
using platform::com::ComPtr;
using platform::com::GuidToString;
using platform::com::HRESULT;
using platform::com::IClassFactory;
using platform::com::IID;
using platform::com::IUnknown;
using platform::com::S_OK;
using platform::com::TComObjectFactory;
using platform::com::TComServer;
using platform::com::ULONG;
using platform::registry::RootKey;
using platform::registry::TRegistry;
using platform::urlmon::IInternetProtocol;

// The registration takes the path as the server's file and the bare name, mybook, as the first
// part of the ProgID.
const std::string kProgramFile = "/opt/books/mybook";

// An outer object that counts what its inner object delegates to it.
class TOuter final : public IUnknown {
 public:
  // Hands out itself for every interface asked, which is enough to show that a query was
  // delegated. The reference it adds has to be released by the caller.
  HRESULT QB_STDCALL QueryInterface(const IID&, void** object) override {
    ++queries;
    *object = this;
    ++refs;
    return S_OK;
  }
  ULONG QB_STDCALL AddRef() override { return ++refs; }
  // Never deletes: the object lives on the test's stack and the count is only there to be read.
  ULONG QB_STDCALL Release() override { return --refs; }
  int queries = 0;
  ULONG refs = 1;
};

// Finds the factory in the server's table by its class id; the result is empty when module
// initialisation has not entered it.
ComPtr<TComObjectFactory> TableFactory() {
  for (const ComPtr<TComObjectFactory>& factory : TComServer::Instance().Factories())
    if (factory->ClassId() == eProtocol::CLASS_eProtocol) return factory;
  return {};
}

// The default value of a key under HKEY_CLASSES_ROOT, or nothing when the key is missing.
std::optional<std::string> ClassesRootValue(const std::string& key) {
  TRegistry registry;
  registry.SetRootKey(RootKey::ClassesRoot);
  // Opened without creating, so that looking for a key cannot bring it into being.
  if (!registry.OpenKey("\\" + key, false)) return std::nullopt;
  return registry.ReadString("");
}

// Asks the way a COM client would. The factory pointer obtained is released on return, so the
// check leaves no reference behind.
bool ClassObjectAvailable() {
  ComPtr<IClassFactory> factory;
  return platform::com::CoGetClassObject(eProtocol::CLASS_eProtocol, 5, nullptr, platform::com::IID_IClassFactory,
                                         factory.ReleaseAndGetVoidAddress()) == S_OK;
}

class HandlerFactoryTest : public testing::Test {
 protected:
  // Keeps the registration these tests write inside the fixture's own registry.
  registrytest::PrivateRegistry m_registry;

  // Runs after every test, including those that registered nothing or have already released it
  // all, so these calls must be harmless when repeated.
  void TearDown() override {
    eProtocol::UnregisterBookNamespace();
    eProtocol::ReleaseBookNamespace();
    TComServer::Instance().Finalize();
  }
};

TEST_F(HandlerFactoryTest, MakesANewHandlerForEveryRequest) {
  ComPtr<TComObjectFactory> factory = eProtocol::MakeHandlerFactory();
  // Taken after the factory is made, so the differences below count handlers alone.
  const int before = TComServer::Instance().ObjectCount();
  ComPtr<IInternetProtocol> first;
  ComPtr<IInternetProtocol> second;
  ASSERT_EQ(factory->CreateInstance(nullptr, IInternetProtocol::kIid, first.ReleaseAndGetVoidAddress()), S_OK);
  ASSERT_EQ(factory->CreateInstance(nullptr, IInternetProtocol::kIid, second.ReleaseAndGetVoidAddress()), S_OK);
  EXPECT_NE(first.Get(), second.Get());
  EXPECT_EQ(TComServer::Instance().ObjectCount(), before + 2);
  // Drops the last reference to the handler, which must take it out of the server's count.
  first.Reset();
  second.Reset();
  EXPECT_EQ(TComServer::Instance().ObjectCount(), before);
}

TEST_F(HandlerFactoryTest, AnOuterObjectMayAskForIUnknownOnly) {
  ComPtr<TComObjectFactory> factory = eProtocol::MakeHandlerFactory();
  const int before = TComServer::Instance().ObjectCount();
  TOuter outer;
  // Starts as a non-null marker, so the null found afterwards shows that the factory cleared the
  // pointer when it refused.
  void* refused = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->CreateInstance(&outer, IInternetProtocol::kIid, &refused), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(TComServer::Instance().ObjectCount(), before) << "nothing made for a refused request";

  // Receives the handler's own IUnknown, which does not delegate. The test uses it to reach the
  // protocol interface and, at the end, to destroy the handler.
  IUnknown* inner = nullptr;
  ASSERT_EQ(factory->CreateInstance(&outer, platform::com::IID_IUnknown, reinterpret_cast<void**>(&inner)), S_OK);
  ASSERT_NE(inner, nullptr);
  EXPECT_NE(inner, static_cast<IUnknown*>(&outer));
  IInternetProtocol* protocol = nullptr;
  ASSERT_EQ(inner->QueryInterface(IInternetProtocol::kIid, reinterpret_cast<void**>(&protocol)), S_OK);
  // The handler's own unknown operations now go to the outer object.
  const ULONG outerRefs = outer.refs;
  // The count goes up by one here and the first Release takes it back. The second Release returns
  // the reference that the inner QueryInterface took on the outer object, leaving one less than
  // outerRefs.
  protocol->AddRef();
  EXPECT_EQ(outer.refs, outerRefs + 1);
  protocol->Release();
  protocol->Release();
  EXPECT_EQ(outer.refs, outerRefs - 1);
  void* asked = nullptr;
  protocol->QueryInterface(platform::com::IID_IStream, &asked);
  // Exactly one query: the earlier one, made through inner, was answered by the handler itself.
  EXPECT_EQ(outer.queries, 1);
  // Returns the reference that the delegated query added.
  outer.Release();
  // The last reference to the handler; the object count must fall back to where it began.
  inner->Release();
  EXPECT_EQ(TComServer::Instance().ObjectCount(), before);
}

TEST_F(HandlerFactoryTest, ALockCountsAsALiveObject) {
  ComPtr<TComObjectFactory> factory = eProtocol::MakeHandlerFactory();
  const int before = TComServer::Instance().ObjectCount();
  EXPECT_EQ(factory->LockServer(true), S_OK);
  EXPECT_EQ(TComServer::Instance().ObjectCount(), before + 1);
  // The callback stands for the question whether to close in spite of live objects. It answers no,
  // so the lock alone is enough to keep the server open.
  EXPECT_FALSE(TComServer::Instance().CanCloseWithLiveObjects([](auto, auto) { return false; }));
  // Each lock needs its matching unlock, or the count would stay raised for the tests that follow.
  EXPECT_EQ(factory->LockServer(false), S_OK);
  EXPECT_EQ(TComServer::Instance().ObjectCount(), before);
}

TEST_F(HandlerFactoryTest, ModuleInitialisationEntersOneFactoryWithTheRegistrationRecord) {
  eProtocol::InitializeModule();
  // The second call must find the factory already entered and add no other.
  eProtocol::InitializeModule();
  int entered = 0;
  for (const ComPtr<TComObjectFactory>& factory : TComServer::Instance().Factories())
    if (factory->ClassId() == eProtocol::CLASS_eProtocol) ++entered;
  EXPECT_EQ(entered, 1);
  ComPtr<TComObjectFactory> factory = TableFactory();
  ASSERT_TRUE(factory);
  EXPECT_EQ(factory->ClassName(), "eProtocol");
  EXPECT_EQ(factory->Description(), "eProtocol");
  EXPECT_EQ(factory->GetInstancing(), platform::com::Instancing::MultiInstance);
  EXPECT_EQ(factory->GetThreadingModel(), platform::com::ThreadingModel::Apartment);
  EXPECT_FALSE(ClassObjectAvailable()) << "the class object waits for application initialisation";
}

TEST_F(HandlerFactoryTest, ApplicationInitialisationWritesTheRegistrationAndRegistersTheClassObject) {
  const std::string classKey = "CLSID\\" + GuidToString(eProtocol::CLASS_eProtocol);
  // goesOn is the expected result of Initialize, registered tells whether the keys exist
  // afterwards, and classObject whether clients can get the factory. The switches are written with
  // a slash or a dash and in mixed case, and all of these forms must be recognised.
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    bool goesOn;
    bool registered;
    bool classObject;
  } cases[] = {
      {"a plain start", {}, true, true, true},
      {"another argument", {"deltemp"}, true, true, true},
      {"REGSERVER ends the program", {"/regserver"}, false, true, false},
      {"UNREGSERVER removes and ends", {"-UnRegServer"}, false, false, false},
      {"AUTOMATION runs as usual", {"/AUTOMATION"}, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // A stale value from an earlier start is written over.
      TRegistry registry;
      registry.SetRootKey(RootKey::ClassesRoot);
      // Creates the key if it is missing. This also gives the UNREGSERVER row something to remove.
      ASSERT_TRUE(registry.OpenKey("\\" + classKey, true));
      registry.WriteString("", "stale");
    }
    eProtocol::InitializeModule();
    EXPECT_EQ(TComServer::Instance().Initialize(c.arguments, kProgramFile), c.goesOn);
    EXPECT_EQ(ClassObjectAvailable(), c.classObject);

    // The links run both ways: the class key names the ProgID, and the ProgID's Clsid key names
    // the class.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {classKey, "eProtocol"},
        {classKey + "\\LocalServer32", kProgramFile},
        {"mybook.eProtocol", "eProtocol"},
        {"mybook.eProtocol\\Clsid", GuidToString(eProtocol::CLASS_eProtocol)},
        {classKey + "\\ProgID", "mybook.eProtocol"},
    };
    for (const auto& [key, value] : entries) {
      if (c.registered)
        EXPECT_EQ(ClassesRootValue(key), value) << key;
      else
        EXPECT_EQ(ClassesRootValue(key), std::nullopt) << key;
    }
    // Ends each case inside the loop, so that a class object left from one row cannot make the
    // next one look registered.
    TComServer::Instance().Finalize();
    EXPECT_FALSE(ClassObjectAvailable()) << "revoked at program end";
  }
}

TEST_F(HandlerFactoryTest, TheBookNamespaceHoldsOneReferenceToEachObject) {
  eProtocol::InitializeModule();
  ASSERT_TRUE(TComServer::Instance().Initialize({}, kProgramFile));
  ComPtr<TComObjectFactory> factory = TableFactory();
  ASSERT_TRUE(factory);
  // The baseline includes the references held by the table, the class object registration and the
  // local pointer. From here the count goes to +2 on registering, +1 on unregistering and back to
  // +0 on release.
  const ULONG factoryRefs = factory->RefCount();

  eProtocol::RegisterBookNamespace();
  EXPECT_EQ(eProtocol::HandlerFactory(), static_cast<IClassFactory*>(factory.Get()))
      << "the class object registered at start";
  ASSERT_NE(eProtocol::InternetSession(), nullptr);
  // One reference kept by the namespace module, one by the session's registration.
  EXPECT_EQ(factory->RefCount(), factoryRefs + 2);
  std::optional<platform::urlmon::NameSpaceHandler> handler = platform::urlmon::FindNameSpaceHandler(u"http");
  ASSERT_TRUE(handler);
  EXPECT_EQ(handler->factory.Get(), static_cast<IClassFactory*>(factory.Get()));
  EXPECT_EQ(handler->clsid, eProtocol::CLASS_eProtocol);
  // The handler found carries a factory pointer of its own, so it is dropped before the references
  // are counted again.
  handler.reset();

  eProtocol::UnregisterBookNamespace();
  EXPECT_FALSE(platform::urlmon::FindNameSpaceHandler(u"http"));
  EXPECT_EQ(factory->RefCount(), factoryRefs + 1);
  EXPECT_NE(eProtocol::InternetSession(), nullptr) << "kept until the program ends";

  // Turned on just so that the release can be seen to turn it off.
  eProtocol::SetServingSwitch(true);
  eProtocol::ReleaseBookNamespace();
  EXPECT_EQ(factory->RefCount(), factoryRefs);
  EXPECT_EQ(eProtocol::HandlerFactory(), nullptr);
  EXPECT_EQ(eProtocol::InternetSession(), nullptr);
  EXPECT_FALSE(eProtocol::ServingSwitch());
}

TEST_F(HandlerFactoryTest, WithoutTheClassObjectNothingIsRegistered) {
  // Module initialisation ran, application initialisation did not.
  eProtocol::InitializeModule();
  // Finds no class object to fetch, so it must leave the factory empty and http without a handler,
  // and raise no error.
  eProtocol::RegisterBookNamespace();
  EXPECT_EQ(eProtocol::HandlerFactory(), nullptr);
  EXPECT_FALSE(platform::urlmon::FindNameSpaceHandler(u"http"));
  // Unregistering must also be harmless when nothing was registered.
  eProtocol::UnregisterBookNamespace();
}

}  // namespace
