#pragma once

namespace platform::browser::webkit {

// What the page proxy allows a connection.
struct ProxyLimits {
  // From a connection's arrival to the end of its request head.
  double headerSeconds = 10;
  // A connection on which nothing has moved, either way, for this long is closed.
  double idleSeconds = 60;
  // Open at once; one more is refused at once.
  int maxConnections = 256;
  // Of those, the ones not (or not yet) let through: reading their head, or
  // lingering after a refusal. Anyone on the machine can open these, so
  // they have fewer places than all, and the oldest makes way for a new
  // one: the engine's connections, which send their head at once, always
  // find room.
  int maxUnadmitted = 64;
  // A refused client is read (and what it sends dropped) for this long, so
  // that it reads its refusal rather than a reset connection.
  double lingerSeconds = 2;
};

}  // namespace platform::browser::webkit
