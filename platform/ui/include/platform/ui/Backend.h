#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/MessageBox.h"

namespace platform::ui {

class TControl;
class TForm;
enum class TBorderStyle;

// What changed on a control, so that its peer can mirror just that.
enum class TChange {
  Bounds,
  Visible,
  Enabled,
  Caption,
  Hint,
  Color,
  Font,
  Cursor,
  Picture,
  // The whole list of items changed (cleared, replaced).
  Items,
  // Items were added at the end; the ones before are unchanged, so a peer
  // adds rows for the new ones only.
  ItemsAppended,
  ItemIndex,
  ScrollWidth,
  Text,
  Style,
  WindowState,
  ZOrder,
  Repaint,
};

// A back end's counterpart of one control: it owns the real widget, mirrors
// the model's state into it and forwards the widget's signals to the model.
class ControlPeer {
 public:
  virtual ~ControlPeer() = default;
  virtual void Changed(TChange what) = 0;
};

using PeerFactory = std::function<std::unique_ptr<ControlPeer>(TControl&)>;
using TimerId = std::uint64_t;

// Everything the model asks of a windowing system. The application object
// is given one; main picks which.
class Backend {
 public:
  virtual ~Backend() = default;

  // Peers are made per control kind (TControl::Kind()); other platform
  // libraries add kinds of their own here.
  void RegisterPeerFactory(const std::string& kind, PeerFactory factory);
  // A kind without a factory has no peer: it lives in the model alone.
  std::unique_ptr<ControlPeer> CreatePeer(TControl& control);

  // Handles one pending message or due timer; with mayBlock, waits for one.
  // Answers whether something was handled.
  virtual bool ProcessOne(bool mayBlock) = 0;
  // Waits for the next message or due timer, but at most timeoutMs
  // milliseconds, and handles it. The wait is the system's own: the thread
  // sleeps in it while nothing is pending and wakes as a message comes, so
  // waiting costs no processor time and each message is handled as it
  // arrives. Returns at once when something is pending already. Answers
  // whether something other than the deadline was handled.
  virtual bool ProcessOneWithin(unsigned timeoutMs) = 0;
  // Queues work to run from the loop, after what is pending now.
  virtual void Post(std::function<void()> work) = 0;

  virtual TimerId StartTimer(unsigned intervalMs, std::function<void()> onTick) = 0;
  virtual void StopTimer(TimerId id) = 0;

  // Runs a modal box with its own nested loop and returns the answer.
  virtual TMsgResult RunMessageBox(const TMessageBoxRequest& request) = 0;

  virtual void SetCursor(TCursor cursor) = 0;
  virtual bool ControlKeyDown() = 0;
  virtual TRect ScreenRect() = 0;
  virtual TFrameExtents FrameExtents(TBorderStyle style) = 0;
  // Pixel width of a text in a font.
  virtual int TextWidth(const TFont& font, const std::string& text) = 0;
  virtual const SystemPalette& Palette() = 0;

 private:
  std::map<std::string, PeerFactory> m_factories;
};

}  // namespace platform::ui
