#pragma once

#include <memory>

#include "platform/ui/Application.h"
#include "platform/ui/headless/HeadlessBackend.h"

namespace uitest {

// An application on the headless back end, with the back end at hand.
struct HeadlessApp {
  HeadlessApp() : backend(new platform::ui::headless::HeadlessBackend), app(std::unique_ptr<platform::ui::Backend>(backend)) {}
  platform::ui::headless::HeadlessBackend* backend;
  platform::ui::TApplication app;
};

}  // namespace uitest
