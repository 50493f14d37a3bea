/*
 * Sets up the class server tests: a registry, a census of made objects and a factory for one
 * class, which is added to the process-wide TComServer. That server outlives each test, so the
 * destructor finalizes it and clears the callbacks, which may capture locals of the finished test.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "TestObjects.h"
#include "platform/com/ComServer.h"
#include "platform/registry/Registry.h"
#include "registrytest/PrivateRegistry.h"

namespace comtest {

constexpr CLSID kHandlerId{0x1E2D3C4B, 0x5A69, 0x4788, {0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1, 0xF0, 0x0F}};
inline const std::string kClassKey = "CLSID\\{1E2D3C4B-5A69-4788-96A5-B4C3D2E1F00F}";

struct ComServerTest : ::testing::Test {
  registrytest::PrivateRegistry registry;
  Census census;
  // The lambda reaches census through this, so the factory must make no object once the fixture is
  // gone.
  ComPtr<TComObjectFactory> factory{new TComObjectFactory(
      kHandlerId, "eProtocol", "eProtocol", Instancing::MultiInstance, ThreadingModel::Apartment,
      [this](IUnknown* outer) -> TComObject* { return new TValueObject(outer, census, 3); })};
  const std::string programFile = "/opt/books/My Book.bin";
  TComServer& server = TComServer::Instance();

  ComServerTest() { server.AddFactory(factory); }
  ~ComServerTest() override {
    server.Finalize();
    server.OnQuitRequest = nullptr;
    server.OnRegistrationError = nullptr;
  }

  static std::string DefaultOf(const std::string& key) {
    platform::registry::TRegistry registry;
    registry.SetRootKey(platform::registry::RootKey::ClassesRoot);
    // A missing key gets a marker text, which tells it apart from a key whose default value is
    // empty.
    if (!registry.OpenKey("\\" + key, false)) return "<missing>";
    return registry.ReadString("");
  }
};

}  // namespace comtest
