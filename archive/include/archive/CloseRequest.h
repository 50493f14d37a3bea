#pragma once

#include "platform/system/Exception.h"

// A request to close the program made from outside it (a termination
// signal). It may come at any moment, from a signal handler or another
// thread; work of the start-up that takes long (the extraction of folder
// mode, the waits of the start-up guards) looks for it and stops, so that
// the program can end the way it always ends, cleaning up after itself.
namespace SimExe {

// Safe to call from a signal handler.
void RequestClose() noexcept;
bool CloseRequested() noexcept;
// Forgets the request (tests run several programs in one process).
void ForgetCloseRequest() noexcept;

// Raised by work that stops because the program is asked to close.
class EClosing : public platform::system::Exception {
 public:
  EClosing() : Exception("The program is closing") {}
  const char* ClassName() const noexcept override { return "EClosing"; }
};

// Raises EClosing when a close has been requested.
void StopWhenCloseRequested();

}  // namespace SimExe
