#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/com/ClassFactory.h"
#include "platform/urlmon/InternetSession.h"

// The book's namespace in this process: the handler registered for http, the
// serving switch the handler reads, and the two references kept for the
// unregistration at close. This is program-level state of the reader window.
namespace eProtocol {

// Takes the handler factory (the class object registered at start), the
// Internet session, and registers the factory for the scheme "http". The
// results of the three steps are not examined: a failing step leaves the
// book's pages unserved, nothing more.
void RegisterBookNamespace();
// Removes the registration made by RegisterBookNamespace; the references stay.
void UnregisterBookNamespace();

// Off at program start. On: the handler serves the archive's entries; off:
// every page under the prefix is answered empty.
void SetServingSwitch(bool on);
bool ServingSwitch();

// Told of each request the handler has answered under the prefix: the
// address as asked for (UTF-8) and the bytes of the body. None by default;
// a diagnostic log of the program's sets one (null: none again).
using ServedObserver = std::function<void(const std::string& url, std::size_t bytes)>;
void SetServedObserver(ServedObserver observer);
void NotifyServed(const std::string& url, std::size_t bytes);

// The references held by RegisterBookNamespace; null before it ran.
platform::com::IClassFactory* HandlerFactory();
platform::urlmon::IInternetSession* InternetSession();

// Program end: both references released, the serving switch off again.
void ReleaseBookNamespace();

}  // namespace eProtocol
