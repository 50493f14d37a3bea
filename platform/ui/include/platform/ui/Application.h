#pragma once

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Backend.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Form.h"
#include "platform/ui/MessageBox.h"

namespace platform::ui {

// The one application object: its windows, its loop, its boxes and the
// dispatcher every event runs through. Main makes it with a back end.
class TApplication {
 public:
  explicit TApplication(std::unique_ptr<Backend> backend);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  Backend& GetBackend() { return *m_backend; }

  // The caption of the boxes; at first the program file's name without
  // its extension.
  const std::string& Title() const { return m_title; }
  void SetTitle(const std::string& title) { m_title = title; }

  // Makes a form owned by the application: its design (the constructor),
  // then its peers, then OnCreate through the dispatcher; a form whose
  // design is visible is shown. The first form made is the main form.
  template <typename T, typename... Args>
  T* CreateForm(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = owned.get();
    AddForm(std::move(owned));
    return raw;
  }
  // Makes a form owned by the application that never becomes the main
  // form: a window shown before the main window exists.
  template <typename T, typename... Args>
  T* CreateOwnedForm(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = owned.get();
    AddForm(std::move(owned), false);
    return raw;
  }
  TForm* MainForm() const { return m_mainForm; }
  const std::vector<std::unique_ptr<TForm>>& Forms() const { return m_forms; }
  bool HasForm(const TForm* form) const;
  // Destroys a form now: OnDestroy, then its controls.
  void DestroyForm(TForm* form);
  // Destroys every form, the last made first.
  void DestroyForms();

  // Shows the main form and handles messages until it closes or a quit
  // request is taken.
  void Run();
  // Handles everything pending now and returns.
  void ProcessMessages();
  // Sleeps until a message or a timer comes, but at most timeoutMs
  // milliseconds, then handles everything pending: a wait that keeps the
  // window answering without spending processor time. Once the application
  // is terminated nothing more is handled and the wait is a plain sleep.
  void WaitMessages(unsigned timeoutMs);
  // Queues a quit request: the loop that takes it ends.
  void PostQuitMessage();
  // Ends Run at its next turn.
  void Terminate() { m_terminated = true; }
  bool Terminated() const { return m_terminated; }

  // The application-wide cursor; crDefault lets each control show its own.
  TCursor Cursor() const { return m_cursor; }
  void SetCursor(TCursor cursor);
  bool ControlKeyDown() { return m_backend->ControlKeyDown(); }

  // A modal box with the platform's flags (MB_OK, MB_YESNO, MB_ICON...,
  // MB_DEFBUTTON2); answers IDOK, IDYES or IDNO.
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags);
  TMsgResult ShowMessageBox(const TMessageBoxRequest& request);
  // The plain message box: application title, the text, one OK button.
  void ShowMessage(const std::string& text);

  // The error box: the message with the added full stop, the application
  // title as caption, the error icon.
  void ShowException(const std::exception& error);
  // The last-resort box for an error that escaped the program body:
  // caption "Application Error", the error's type, module and code address,
  // then its message.
  void ShowLastResortError(const std::exception& error);
  static std::string LastResortText(const std::exception& error);

  // Runs an event handler; an exception becomes the error box and the
  // program goes on. Answers whether the handler ran to its end.
  template <typename F>
  bool Dispatch(F&& handler) {
    try {
      handler();
      return true;
    } catch (const std::exception& error) {
      ShowException(error);
    } catch (...) {
      ShowException(std::runtime_error("Unknown error"));
    }
    return false;
  }

 private:
  void AddForm(std::unique_ptr<TForm> form, bool mayBeMain = true);

  std::unique_ptr<Backend> m_backend;
  std::string m_title;
  std::vector<std::unique_ptr<TForm>> m_forms;
  TForm* m_mainForm = nullptr;
  bool m_terminated = false;
  TCursor m_cursor = TCursor::crDefault;
};

// The application made by main; raises std::logic_error when there is none.
TApplication& Application();
bool HasApplication();

}  // namespace platform::ui
