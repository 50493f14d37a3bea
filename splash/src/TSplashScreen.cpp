#include "splash/TSplashScreen.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "archive/EntryNames.h"
#include "archive/SimExe.h"
#include "platform/system/MemoryStream.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Color.h"
#include "settings/IntegerText.h"

namespace Splash {
namespace {

namespace ui = platform::ui;

// Made at first use, so it does not depend on the order in which static objects are initialised.
std::string& SecondsTextHolder() {
  static std::string text;
  return text;
}

}  // namespace

unsigned SplashIntervalMs(int seconds) {
  if (seconds <= 0) return 1;
  // Multiplied in 64 bits, as 4294968 seconds already exceed the 32-bit limit and get the longest
  // interval.
  const std::uint64_t ms = static_cast<std::uint64_t>(seconds) * 1000u;
  constexpr std::uint64_t kLongest = std::numeric_limits<std::uint32_t>::max();
  return static_cast<unsigned>(ms > kLongest ? kLongest : ms);
}

const std::string& SecondsText() { return SecondsTextHolder(); }

void FinalizeModule() {
  std::string& text = SecondsTextHolder();
  text.clear();
  // Clearing alone may keep the buffer, so this asks for it to be given back.
  text.shrink_to_fit();
}

TSplashScreen::TSplashScreen(std::function<void()> loadSelfImage) : m_loadSelfImage(std::move(loadSelfImage)) {
  SetName("SplashScreen");
  // The frame goes first, so that the client size below is the outer size.
  SetBorderStyle(ui::TBorderStyle::bsNone);
  SetBorderIcons(ui::TBorderIcons{false, false, false});
  SetFormStyle(ui::TFormStyle::fsStayOnTop);
  SetPosition(ui::TPosition::poScreenCenter);
  SetClientWidth(105);
  SetClientHeight(35);
  SetColor(ui::clBtnFace);
  SetCaption("SplashScreen");

  Image1 = Add<ui::TImage>();
  Image1->SetName("Image1");
  Image1->SetAlign(ui::TAlign::alClient);
  Image1->SetStretch(false);

  Timer1 = Add<ui::TTimer>();
  Timer1->SetName("Timer1");
  // Stays off until FormCreate has worked out the interval.
  Timer1->SetEnabled(false);
  Timer1->OnTimer = [this](ui::TObject* sender) { Timer1Timer(sender); };

  OnCreate = [this](ui::TObject* sender) { FormCreate(sender); };
  SetVisible(true);
}

void TSplashScreen::FormCreate(ui::TObject*) {
  if (m_loadSelfImage) {
    m_loadSelfImage();
  } else {
    SimExe::LoadSelfImage();
  }
  std::string pictureBytes = SimExe::GetEntry(SimExe::kSplashPictureEntry);
  SecondsTextHolder() = SimExe::GetEntry(SimExe::kSplashSecondsEntry);
  const std::int32_t seconds = settings::StrToInt(SecondsTextHolder());
  Timer1->SetInterval(SplashIntervalMs(seconds));
  // The splash time counts from here, before the main window exists.
  Timer1->SetEnabled(true);
  if (!pictureBytes.empty()) {
    platform::system::TMemoryStream stream;
    SimExe::StringToStream(pictureBytes, stream);
    std::string().swap(pictureBytes);
    ui::TBitmap picture;
    picture.LoadFromStream(stream);
    Image1->SetPicture(picture);
  }
}

void TSplashScreen::Timer1Timer(ui::TObject*) {
  // Stopped first, so that no second notification comes while the window waits to be destroyed.
  Timer1->SetEnabled(false);
  Hide();
  // Destroyed from the loop once this notification has returned, since the
  // timer being notified belongs to the window.
  Release();
}

}  // namespace Splash
