#pragma once

#include <libsoup/soup.h>

#include <functional>

namespace platform::browser::webkit {

// Sends a request the page handler declined on to the network and streams
// the answer back: its status and headers as soon as they come, then its
// body a bounded slice at a time, the next slice read from the network only
// once the engine's connection has taken the ones before. `message` is
// paused by the caller and answered here; `target` is the address the
// request goes to, spelled as it is to be sent. `abortConnection` ends the
// engine's connection when an answer breaks off after its headers have gone.
void RelayToNetwork(SoupSession* session, SoupServerMessage* message, GUri* target,
                    std::function<void()> abortConnection);

}  // namespace platform::browser::webkit
