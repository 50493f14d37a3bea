#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "ProxyLimits.h"
#include "platform/browser/RequestRouter.h"

namespace platform::browser::webkit {

// The http proxy of this process's web views, on the loopback interface.
// WebKit does not let an application take over http, so the views' network
// session sends every http request here: the request is offered to the
// router of the newest live view on the window's thread (the one the event
// loop runs on), a served answer goes back with its content type,
// Content-Length and "no-store", and a declined request goes on to the
// network, its answer streamed back as it comes (ProxyRelay). The server
// runs on a thread of its own with its own main context, so a busy window
// does not stall the network's answers.
//
// Only our own views may use it: every request must carry the proxy
// credentials of this run (a random user and password made at start, asked
// for by a 407 challenge that the views answer in their authenticate
// signal). The door (ProxyGate) checks them on the request head before the
// server reads anything, and holds the connections to their limits.
// Requests aimed at the proxy itself and CONNECT are refused.
class PageProxy {
 public:
  // The process's proxy, started on first use; it lives as long as the process.
  static PageProxy& Instance();
  // A proxy of its own, within other limits (for tests); never destroyed either.
  explicit PageProxy(ProxyLimits limits);

  // "http://127.0.0.1:PORT".
  std::string Uri() const;
  int Port() const { return m_port; }
  const std::string& User() const { return m_user; }
  const std::string& Password() const { return m_password; }

  // The window's thread only. The newest router added answers; a router
  // leaves when its view goes.
  void AddRouter(HttpRequestRouter* router);
  void RemoveRouter(HttpRequestRouter* router);
  HttpRequestRouter* CurrentRouter() const { return m_routers.empty() ? nullptr : m_routers.back(); }

  // The last answer of the page handler that was written out whole: its
  // URL, its size, and the time from the request's arrival to its last byte
  // handed to the engine's connection. For benchmarks and diagnostics.
  struct ServedRequest {
    std::string url;
    std::size_t bytes = 0;
    double seconds = 0;
  };
  ServedRequest LastServed() const;
  // Any thread.
  void NoteServed(ServedRequest served);

  PageProxy(const PageProxy&) = delete;
  PageProxy& operator=(const PageProxy&) = delete;

 private:
  // Whether `user` and `password` are this run's credentials; any thread.
  bool Accepts(const char* user, const char* password) const;

  int m_port = 0;
  std::string m_user;
  std::string m_password;
  std::vector<HttpRequestRouter*> m_routers;
  mutable std::mutex m_servedLock;
  ServedRequest m_lastServed;
};

}  // namespace platform::browser::webkit
