#pragma once

#include <functional>
#include <string>

#include "platform/ui/Form.h"
#include "platform/ui/Image.h"
#include "platform/ui/Timer.h"

namespace Splash {

// The splash window: the book's splash picture while the reader starts.
// Its creation handler loads the picture and starts the timer; the timer
// removes the window when the book's splash time is up.
class TSplashScreen : public platform::ui::TForm {
 public:
  // loadSelfImage reads the self image afresh at creation; empty means the
  // running program's own file.
  explicit TSplashScreen(std::function<void()> loadSelfImage = {});

  platform::ui::TImage* Image1;
  platform::ui::TTimer* Timer1;

  void FormCreate(platform::ui::TObject* sender);
  void Timer1Timer(platform::ui::TObject* sender);

 private:
  std::function<void()> m_loadSelfImage;
};

// The timer interval for a splash time in whole seconds: seconds × 1000,
// at least 1 ms. A time below zero has already passed and counts as 0; a
// time too long for the timer's 32-bit millisecond interval gets the
// longest interval there is.
unsigned SplashIntervalMs(int seconds);

// The module's copy of the splash time text, kept from the window's
// creation until FinalizeModule.
const std::string& SecondsText();

// The module's finalisation: releases its copy of the splash time text.
void FinalizeModule();

}  // namespace Splash
