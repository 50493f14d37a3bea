/*
 * Checks how start arguments turn into a mode and what the server does with it: write or remove
 * registry entries, register the class object, count live objects, ask to quit and ask before
 * closing. The parse tests call ParseStartMode alone, the others use the fixture's factory and
 * server. Where a test calls Initialize, the result tells whether the program goes on. The entry
 * list is checked once in its order, and later tests walk the same list to see it written or
 * removed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ComServerFixture.h"
#include "platform/com/ClassTable.h"

using namespace comtest;
using platform::registry::RootKey;
using platform::registry::TRegistry;

namespace {

struct StartModeCase {
  std::vector<std::string> arguments;
  StartMode mode;
};

// GoogleTest finds PrintTo by argument-dependent lookup and shows the parameter with it. The
// quotes keep blanks inside an argument visible, as in "/ regserver".
void PrintTo(const StartModeCase& c, std::ostream* out) {
  for (const std::string& argument : c.arguments) *out << '"' << argument << "\" ";
}

class StartModeParse : public ::testing::TestWithParam<StartModeCase> {};

TEST_P(StartModeParse, SwitchIsAWholeArgumentAfterSlashOrDash) {
  EXPECT_EQ(ParseStartMode(GetParam().arguments), GetParam().mode);
}

// Letter case does not matter, but the rest of the argument must match in full. In the last two
// cases the winning switch stands second, so a parser that took the first switch it met would fail
// them.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartModeParse,
    ::testing::Values(StartModeCase{{}, StartMode::Standalone}, StartModeCase{{"/regserver"}, StartMode::RegServer},
                      StartModeCase{{"-UnRegServer"}, StartMode::UnregServer},
                      StartModeCase{{"/AUTOMATION"}, StartMode::Automation},
                      StartModeCase{{"-embedding"}, StartMode::Embedding},
                      // without its prefix a word is no switch
                      StartModeCase{{"regserver"}, StartMode::Standalone},
                      StartModeCase{{"/regserver2"}, StartMode::Standalone},
                      StartModeCase{{"--regserver"}, StartMode::Standalone},
                      StartModeCase{{"/ regserver"}, StartMode::Standalone},
                      StartModeCase{{"/"}, StartMode::Standalone},
                      // any argument may carry it
                      StartModeCase{{"deltemp", "/Embedding"}, StartMode::Embedding},
                      // registration switches come before the server ones
                      StartModeCase{{"/automation", "/unregserver"}, StartMode::UnregServer},
                      StartModeCase{{"/unregserver", "/regserver"}, StartMode::RegServer}));

TEST_F(ComServerTest, RegistrationEntriesInTheirOrder) {
  // The ProgID is the program's file name without folder and extension, a dot and the class name:
  // "/opt/books/My Book.bin" gives "My Book.eProtocol".
  const std::vector<RegistryEntry> expected{
      {kClassKey, "eProtocol"},
      {kClassKey + "\\LocalServer32", programFile},
      {"My Book.eProtocol", "eProtocol"},
      {"My Book.eProtocol\\Clsid", "{1E2D3C4B-5A69-4788-96A5-B4C3D2E1F00F}"},
      {kClassKey + "\\ProgID", "My Book.eProtocol"},
  };
  EXPECT_EQ(factory->RegistryEntries(programFile), expected);
  // The same keys in exact reverse order, so each subkey goes before its parent: LocalServer32 and
  // ProgID before the class key, Clsid before the ProgID key.
  const std::vector<std::string> removal{kClassKey + "\\ProgID", "My Book.eProtocol\\Clsid", "My Book.eProtocol",
                                         kClassKey + "\\LocalServer32", kClassKey};
  EXPECT_EQ(factory->RegistryRemovalKeys(programFile), removal);
}

TEST_F(ComServerTest, StartWritesTheClassRegistrationAndRegistersTheClassObject) {
  const std::vector<std::string> arguments;
  ASSERT_TRUE(server.Initialize(arguments, programFile));
  EXPECT_TRUE(IsComInitialized());
  for (const RegistryEntry& entry : factory->RegistryEntries(programFile))
    EXPECT_EQ(DefaultOf(entry.key), entry.value) << entry.key;

  // The class object is found and resumed.
  ComPtr<IClassFactory> classObject;
  ASSERT_EQ(CoGetClassObject(kHandlerId, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory,
                             classObject.ReleaseAndGetVoidAddress()),
            S_OK);
  // Both sides are IClassFactory pointers, so equal addresses show that the lookup handed out the
  // factory itself.
  EXPECT_EQ(static_cast<IClassFactory*>(factory.Get()), classObject.Get());
  classObject.Reset();

  // The end revokes the class object: the table lets go of the factory.
  server.Finalize();
  EXPECT_FALSE(IsComInitialized());
  EXPECT_FALSE(factory->IsClassObjectRegistered());
  // Only the fixture's own reference is left. classObject had to be reset above, or it would count
  // as a second one.
  EXPECT_EQ(factory->RefCount(), 1u);
}

TEST_F(ComServerTest, UnregServerRemovesTheEntriesAndEnds) {
  {
    TRegistry registry;
    registry.SetRootKey(RootKey::ClassesRoot);
    // A class that is not ours, placed beside it: removal must take our keys and leave the rest of
    // the CLSID branch alone.
    ASSERT_TRUE(registry.OpenKey("\\CLSID\\{00000000-1111-2222-3333-444444444444}", true));
    registry.WriteString("", "another class");
  }
  const std::vector<std::string> writing;
  ASSERT_TRUE(server.Initialize(writing, programFile));
  server.Finalize();
  // Finalize let go of the factory, so it has to be added again before the second start.
  server.AddFactory(factory);
  const std::vector<std::string> removing{"/UNREGSERVER"};
  // An unregistering start ends after its work: Initialize returns false and no class object gets
  // registered.
  EXPECT_FALSE(server.Initialize(removing, programFile));
  for (const RegistryEntry& entry : factory->RegistryEntries(programFile))
    EXPECT_EQ(DefaultOf(entry.key), "<missing>") << entry.key;
  EXPECT_EQ(DefaultOf("CLSID\\{00000000-1111-2222-3333-444444444444}"), "another class");
  EXPECT_FALSE(factory->IsClassObjectRegistered());
}

struct QuitCase {
  const char* argument;
  int quitRequests;
};

void PrintTo(const QuitCase& c, std::ostream* out) { *out << '"' << c.argument << '"'; }

class ComServerQuit : public ComServerTest, public ::testing::WithParamInterface<QuitCase> {};

// Runs the same life of two objects and one lock under each start argument; only the number of
// quit requests differs.
TEST_P(ComServerQuit, LastObjectOfAServerStartEndsTheProgram) {
  int quitRequests = 0;
  server.OnQuitRequest = [&] { ++quitRequests; };
  const std::vector<std::string> arguments{GetParam().argument};
  ASSERT_TRUE(server.Initialize(arguments, programFile));
  ComPtr<IValue> first, second;
  ASSERT_EQ(factory->CreateInstance(nullptr, IValue::kIid, first.ReleaseAndGetVoidAddress()), S_OK);
  ASSERT_EQ(factory->CreateInstance(nullptr, IValue::kIid, second.ReleaseAndGetVoidAddress()), S_OK);
  // A lock keeps the server in use just as a live object does. Releasing both objects therefore
  // asks for nothing yet, and the request comes with the unlock.
  ASSERT_EQ(factory->LockServer(true), S_OK);
  first.Reset();
  second.Reset();
  EXPECT_EQ(quitRequests, 0);
  ASSERT_EQ(factory->LockServer(false), S_OK);
  EXPECT_EQ(quitRequests, GetParam().quitRequests);
}

// Without a server switch the program was not started for a client, so it must not ask to quit
// when its last object goes.
INSTANTIATE_TEST_SUITE_P(Cases, ComServerQuit,
                         ::testing::Values(QuitCase{"/automation", 1}, QuitCase{"-Embedding", 1}, QuitCase{"", 0}));

class ComServerClose : public ComServerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ComServerClose, AsksBeforeClosingWhileObjectsLive) {
  std::vector<std::string> asked;
  const bool answer = GetParam();
  const AskYesNo ask = [&](std::string_view caption, std::string_view text) {
    asked.emplace_back(caption);
    asked.emplace_back(text);
    return answer;
  };
  const int before = server.ObjectCount();
  // The object count belongs to the whole process, so the path without a question is checked only
  // if nothing is alive at the start.
  if (before == 0) {
    EXPECT_TRUE(server.CanCloseWithLiveObjects(ask));
    EXPECT_TRUE(asked.empty());
  }
  ComPtr<IValue> live;
  ASSERT_EQ(factory->CreateInstance(nullptr, IValue::kIid, live.ReleaseAndGetVoidAddress()), S_OK);
  // The live object forces the question, and the answer given becomes the result.
  EXPECT_EQ(server.CanCloseWithLiveObjects(ask), answer);
  // One question leaves two strings, the caption and then the text, so a size of 2 also shows that
  // it was asked just once.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], "COM Server Warning");
  EXPECT_EQ(asked[1],
            "There are still active COM objects in this application.  One or more clients may have references to "
            "these objects, so manually closing this application may cause those client application(s) to fail."
            "\n\nAre you sure you want to close this application?");
}

INSTANTIATE_TEST_SUITE_P(Answers, ComServerClose, ::testing::Bool());

}  // namespace
