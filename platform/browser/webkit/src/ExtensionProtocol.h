#pragma once

// What the view process and the web extension in each web process agree on.
// Kept free of WebKit headers so both sides include the same text.
namespace platform::browser::webkit {

// The user message that carries the folders whose names are found without
// regard to case (a GVariant "as"); the same array is the extension's
// initialization data.
inline constexpr const char* kCaseInsensitiveRootsMessage = "quillbook-case-insensitive-roots";

// The user message (no parameters) a web process sends once the extension
// runs in it and judges its pages' requests.
inline constexpr const char* kBarrierReadyMessage = "quillbook-barrier-ready";

}  // namespace platform::browser::webkit
