// Our COM declarations and objects against ole32's own: ole32 calls our
// objects through its tables, and we call its objects through ours.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>

#include "ClassTableFixture.h"
#include "InterfaceSlot.h"
#include "platform/com/ComServer.h"
#include "platform/com/Stream.h"
#include "testsupport/TempDir.h"

#include <objbase.h>

namespace {

namespace com = platform::com;
using comtest::ClassTableTest;
using comtest::SlotOf;

// A virtual call picks its method by slot number alone, so both declarations must list their
// methods in the same order. With one method out of place, a call through the other side's table
// would land in a different function. IUnknown fills slots 0 to 2, which puts CreateInstance at 3
// and LockServer at 4; the casts between the two kinds of pointers in the tests below rest on
// this.
TEST(SystemInterfaceSlots, OursAreTheSystemsSlots) {
  // The cast picks the virtual overload with REFIID and void**; the bare name is ambiguous where
  // the system header also offers a template form.
  EXPECT_EQ(SlotOf(&com::IUnknown::QueryInterface), SlotOf(static_cast<HRESULT (STDMETHODCALLTYPE ::IUnknown::*)(REFIID, void**)>(&::IUnknown::QueryInterface)));
  EXPECT_EQ(SlotOf(&com::IUnknown::AddRef), SlotOf(&::IUnknown::AddRef));
  EXPECT_EQ(SlotOf(&com::IUnknown::Release), SlotOf(&::IUnknown::Release));
  EXPECT_EQ(SlotOf(&com::IClassFactory::CreateInstance), SlotOf(&::IClassFactory::CreateInstance));
  EXPECT_EQ(SlotOf(&com::IClassFactory::LockServer), SlotOf(&::IClassFactory::LockServer));
  EXPECT_EQ(SlotOf(&com::ISupportErrorInfo::InterfaceSupportsErrorInfo),
            SlotOf(&::ISupportErrorInfo::InterfaceSupportsErrorInfo));
  EXPECT_EQ(SlotOf(&com::IStream::Read), SlotOf(&::IStream::Read));
  EXPECT_EQ(SlotOf(&com::IStream::Write), SlotOf(&::IStream::Write));
  EXPECT_EQ(SlotOf(&com::IStream::Seek), SlotOf(&::IStream::Seek));
  EXPECT_EQ(SlotOf(&com::IStream::SetSize), SlotOf(&::IStream::SetSize));
  EXPECT_EQ(SlotOf(&com::IStream::CopyTo), SlotOf(&::IStream::CopyTo));
  EXPECT_EQ(SlotOf(&com::IStream::Commit), SlotOf(&::IStream::Commit));
  EXPECT_EQ(SlotOf(&com::IStream::Revert), SlotOf(&::IStream::Revert));
  EXPECT_EQ(SlotOf(&com::IStream::LockRegion), SlotOf(&::IStream::LockRegion));
  EXPECT_EQ(SlotOf(&com::IStream::UnlockRegion), SlotOf(&::IStream::UnlockRegion));
  EXPECT_EQ(SlotOf(&com::IStream::Stat), SlotOf(&::IStream::Stat));
  EXPECT_EQ(SlotOf(&com::IStream::Clone), SlotOf(&::IStream::Clone));
}

// The two GUID types are separate C++ types, so their ids are compared as raw memory. Equal bytes
// are also what lets a reference to one be passed as the other further down.
TEST(SystemInterfaceIds, OursAreTheSystemsIds) {
  EXPECT_EQ(std::memcmp(&com::IID_IUnknown, &::IID_IUnknown, sizeof(::IID)), 0);
  EXPECT_EQ(std::memcmp(&com::IID_IClassFactory, &::IID_IClassFactory, sizeof(::IID)), 0);
  EXPECT_EQ(std::memcmp(&com::IID_ISupportErrorInfo, &::IID_ISupportErrorInfo, sizeof(::IID)), 0);
  EXPECT_EQ(std::memcmp(&com::IID_ISequentialStream, &::IID_ISequentialStream, sizeof(::IID)), 0);
  EXPECT_EQ(std::memcmp(&com::IID_IStream, &::IID_IStream, sizeof(::IID)), 0);
}

// ole32's memory stream, used through our declaration of IStream.
com::ComPtr<com::IStream> SystemStream() {
  ::IStream* made = nullptr;
  EXPECT_EQ(::CreateStreamOnHGlobal(nullptr, TRUE, &made), S_OK);
  com::ComPtr<com::IStream> stream;
  // Attach adopts the reference that ole32 handed out. The cast converts nothing: calls on the
  // result go through ole32's own table, at the slots our declaration gives.
  stream.Attach(reinterpret_cast<com::IStream*>(made));
  return stream;
}

TEST(SystemStream, AnswersThroughOurDeclaration) {
  com::ComPtr<com::IStream> stream = SystemStream();
  ASSERT_TRUE(stream);
  com::ULONG written = 0;
  ASSERT_EQ(stream->Write("0123456789", 10, &written), S_OK);
  EXPECT_EQ(written, 10u);
  std::uint64_t position = 0;
  // Four back from the end of 10 bytes is 6.
  ASSERT_EQ(stream->Seek(-4, com::STREAM_SEEK_END, &position), S_OK);
  EXPECT_EQ(position, 6u);
  com::STATSTG stat;
  ASSERT_EQ(stream->Stat(&stat, com::STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.type, com::STGTY_STREAM);
  EXPECT_EQ(stat.cbSize, 10u);
  // Cuts the stream to "01234567" and leaves the position at 6. The clone starts there too, so its
  // read of up to 16 bytes finds only "67".
  ASSERT_EQ(stream->SetSize(8), S_OK);

  com::ComPtr<com::IStream> clone;
  ASSERT_EQ(stream->Clone(&clone), S_OK);
  char bytes[16] = {};
  com::ULONG read = 0;
  ASSERT_EQ(clone->Read(bytes, sizeof bytes, &read), S_OK);
  EXPECT_EQ(std::string(bytes, read), "67");

  // ole32 writes into our stream through its own table.
  com::ComPtr<com::IStream> ours;
  ASSERT_EQ(com::CreateStreamOnHGlobal(nullptr, true, &ours), S_OK);
  ASSERT_EQ(stream->Seek(2, com::STREAM_SEEK_SET, nullptr), S_OK);
  std::uint64_t copiedIn = 0, copiedOut = 0;
  // From position 2 of 8 bytes only 6 are left, so asking for 100 copies "234567". ole32 calls
  // Write on our object to store them.
  ASSERT_EQ(stream->CopyTo(ours.Get(), 100, &copiedIn, &copiedOut), S_OK);
  EXPECT_EQ(copiedIn, 6u);
  EXPECT_EQ(copiedOut, 6u);
  // The copy moved our stream to its end, so it is rewound before reading.
  ASSERT_EQ(ours->Seek(0, com::STREAM_SEEK_SET, nullptr), S_OK);
  ASSERT_EQ(ours->Read(bytes, sizeof bytes, &read), S_OK);
  EXPECT_EQ(std::string(bytes, read), "234567");
}

TEST(SystemStream, Ole32ReadsAndWritesOurStream) {
  com::ComPtr<com::IStream> ours;
  ASSERT_EQ(com::CreateStreamOnHGlobal(nullptr, true, &ours), S_OK);
  // The same object seen as the system's interface; no reference is added, so ours must stay alive
  // as long as system is used.
  auto* system = reinterpret_cast<::IStream*>(ours.Get());
  const ::CLSID written = {0x01234567, 0x89AB, 0xCDEF, {1, 2, 3, 4, 5, 6, 7, 8}};
  // WriteClassStm stores the class id as its raw bytes, so the size afterwards is that of one
  // CLSID, 16.
  ASSERT_EQ(::WriteClassStm(system, written), S_OK);
  com::STATSTG stat;
  ASSERT_EQ(ours->Stat(&stat, com::STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.cbSize, sizeof(::CLSID));
  // ole32's Seek and Stat on our stream see the same bytes.
  ::LARGE_INTEGER start{};
  // The write left the position behind the id. Without going back to the start, ReadClassStm would
  // find nothing to read.
  ASSERT_EQ(system->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
  ::STATSTG systemStat{};
  ASSERT_EQ(system->Stat(&systemStat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(systemStat.cbSize.QuadPart, sizeof(::CLSID));
  ::CLSID read{};
  ASSERT_EQ(::ReadClassStm(system, &read), S_OK);
  EXPECT_TRUE(::IsEqualGUID(read, written));
}

TEST_F(ClassTableTest, Ole32MakesOurInstancesAndCountsOurLocks) {
  DWORD cookie = 0;
  // One registration has to serve two requests below, CoCreateInstance and CoGetClassObject, which
  // is what REGCLS_MULTIPLEUSE permits.
  ASSERT_EQ(com::CoRegisterClassObject(comtest::kValueClassId, factory.Get(), com::CLSCTX_LOCAL_SERVER,
                                       com::REGCLS_MULTIPLEUSE, &cookie),
            S_OK);
  const auto& clsid = reinterpret_cast<const ::CLSID&>(comtest::kValueClassId);
  const auto& iid = reinterpret_cast<const ::IID&>(comtest::IValue::kIid);
  ::IUnknown* made = nullptr;
  ASSERT_EQ(::CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, iid, reinterpret_cast<void**>(&made)), S_OK);
  // The pointer was asked for under IValue's id, so it already is an IValue and a cast is enough;
  // a plain IUnknown would not have the Value slot.
  EXPECT_EQ(reinterpret_cast<comtest::IValue*>(made)->Value(), 1);
  EXPECT_EQ(census.made, 1);
  // This is the only reference to the instance, so the object is destroyed within the call and the
  // census shows it at once.
  made->Release();
  EXPECT_EQ(census.destroyed, 1);

  ::IClassFactory* classObject = nullptr;
  ASSERT_EQ(::CoGetClassObject(clsid, CLSCTX_LOCAL_SERVER, nullptr, ::IID_IClassFactory,
                               reinterpret_cast<void**>(&classObject)),
            S_OK);
  // The count covers the whole process, so the lock is measured against the value found here, not
  // against 0.
  const int before = com::TComServer::Instance().ObjectCount();
  ASSERT_EQ(classObject->LockServer(TRUE), S_OK);
  EXPECT_EQ(com::TComServer::Instance().ObjectCount(), before + 1);
  ASSERT_EQ(classObject->LockServer(FALSE), S_OK);
  EXPECT_EQ(com::TComServer::Instance().ObjectCount(), before);
  classObject->Release();
  // Ends the registration made above, so that the class table does not keep the factory for later
  // tests.
  EXPECT_EQ(com::CoRevokeClassObject(cookie), S_OK);
}

// The registered server path is read as a command line, where an unquoted blank can end the
// program name. A path with a blank is therefore given in its short form, which has none.
TEST(SystemClassRegistration, AServerPathWithABlankIsGivenInItsShortForm) {
  testsupport::TempDir dir;
  const std::string program = dir / "My Book.exe";
  // The file has to exist, since the short name is a property of the file on disk; the missing
  // file at the end keeps its long path.
  testsupport::WriteFile(program, "MZ");
  comtest::Census census;
  com::ComPtr<com::TComObjectFactory> factory = comtest::MakeValueFactory(census);
  // Entry 1 is the LocalServer32 key, whose value is the program path.
  const std::string server = factory->RegistryEntries(program)[1].value;
  EXPECT_EQ(server.find(' '), std::string::npos) << server;
  // The short and the long path differ as text, so the check asks whether both name the same file.
  EXPECT_TRUE(std::filesystem::equivalent(server, program)) << server;
  // Without a blank, or without a file to name, the path stays as it is.
  const std::string plain = dir / "book.exe";
  EXPECT_EQ(factory->RegistryEntries(plain)[1].value, plain);
  const std::string missing = dir / "No Book.exe";
  EXPECT_EQ(factory->RegistryEntries(missing)[1].value, missing);
}

}  // namespace
