#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/ComObject.h"
#include "platform/com/ComObjectFactory.h"
#include "platform/com/ComPtr.h"
#include "platform/urlmon/InternetSession.h"
#include "platform/urlmon/Protocol.h"

namespace eProtocol {
class TeProtocol;
}

namespace wincontroltest {

using platform::com::DWORD;
using platform::com::HRESULT;
using platform::com::ULONG;

// What the handlers of one test saw of the control's binds.
struct BindRecord {
  std::u16string url;
  DWORD bindFlags = 0;
  DWORD verb = 0;
  std::u16string userAgent;
  std::u16string acceptedTypes;
  bool terminated = false;
  bool aborted = false;
};

// How a test handler answers.
enum class Answer {
  Serve,  // the page, its content type reported first
  Fail,   // a failure report, no data
  Hang,   // nothing at all: the bind stays open
};

struct HandlerScript {
  Answer answer = Answer::Serve;
  std::string body;
  std::u16string contentType = u"text/html";
  std::vector<BindRecord> binds;
  // Hang: the sink of the open bind, for the test to end it.
  platform::com::ComPtr<platform::urlmon::IInternetProtocolSink> openSink;
};

// Makes a handler for every bind of the control, registered for http in
// urlmon's session while the object lives. Each one follows the script
// and notes what it saw there.
class ScriptedNamespace {
 public:
  explicit ScriptedNamespace(HandlerScript script);
  ~ScriptedNamespace();
  // Shared with the handlers, which may outlive the namespace a little.
  HandlerScript& Script() { return *m_script; }

 private:
  std::shared_ptr<HandlerScript> m_script;
  platform::com::ComPtr<platform::com::TComObjectFactory> m_factory;
  platform::com::ComPtr<platform::urlmon::IInternetSession> m_session;
};

// Registers, for http, a factory that makes the book's own handlers and
// keeps each one it made, so that a test can read what they served.
class RecordingBookNamespace {
 public:
  RecordingBookNamespace();
  ~RecordingBookNamespace();
  struct Served {
    std::string url;
    std::uint32_t delivered = 0;
    std::uint32_t size = 0;
  };
  std::vector<Served> ServedSoFar() const;

 private:
  std::shared_ptr<std::vector<eProtocol::TeProtocol*>> m_made;
  platform::com::ComPtr<platform::com::TComObjectFactory> m_factory;
  platform::com::ComPtr<platform::urlmon::IInternetSession> m_session;
};

}  // namespace wincontroltest
