#pragma once

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ProxyLimits.h"

namespace platform::browser::webkit {

// The door of the page proxy. It takes the engine's connections on a
// listening socket of its own and reads each request head where the kernel
// holds it, without taking it off the socket: a connection whose head does
// not carry this run's credentials gets its 407 there, before any body is
// read, and is closed. A connection that passes goes on to the SoupServer,
// untouched, for that one request (the server answers it with
// "Connection: close"), so the request-target the head spelled is known for
// every request the server sees. Runs on the thread that iterates `context`.
class ProxyGate {
 public:
  using CredentialsCheck = std::function<bool(const std::string& user, const std::string& password)>;

  ProxyGate(SoupServer* server, GMainContext* context, ProxyLimits limits, CredentialsCheck check);
  ~ProxyGate();
  ProxyGate(const ProxyGate&) = delete;
  ProxyGate& operator=(const ProxyGate&) = delete;

  // Listens on 127.0.0.1, on a port the system picks. The port; 0 when it cannot.
  int Listen();

  // The connection a server message arrived on is known by its remote address.
  // The request-target of its request, as its head spelled it; null if unknown.
  const std::string* RequestTarget(GSocketAddress* remote) const;
  // Something moved on that connection.
  void NoteActivity(GSocketAddress* remote);
  // Ends that connection at once: an answer that cannot be finished.
  void Abort(GSocketAddress* remote);

 private:
  struct Connection;
  using Clock = std::chrono::steady_clock;

  static gboolean OnAcceptable(GSocket*, GIOCondition, gpointer self);
  static gboolean OnHeadReadable(GSocket*, GIOCondition, gpointer connection);
  static gboolean OnLingerReadable(GSocket*, GIOCondition, gpointer connection);
  static gboolean OnSweep(gpointer self);
  static void OnHandedOverGone(gpointer connection, GObject*);

  void Accept(GSocket* socket);
  // Closes the oldest connection not let through when they fill their places.
  void MakeRoomForUnadmitted();
  void ReadHead(Connection& connection);
  void HandOver(Connection& connection);
  // Answers `response` and reads what the client still sends for a while before closing.
  void Refuse(Connection& connection, const std::string& response);
  void Watch(Connection& connection, GSourceFunc callback);
  void Drop(Connection& connection);
  Connection* Find(GSocketAddress* remote) const;

  SoupServer* m_server;
  GMainContext* m_context;
  ProxyLimits m_limits;
  CredentialsCheck m_check;
  GSocket* m_listener = nullptr;
  GSource* m_acceptSource = nullptr;
  GSource* m_sweepSource = nullptr;
  // Accepting waits a little when the process has no descriptor to spare.
  Clock::time_point m_acceptPausedUntil{};
  std::map<Connection*, std::unique_ptr<Connection>> m_connections;
};

}  // namespace platform::browser::webkit
