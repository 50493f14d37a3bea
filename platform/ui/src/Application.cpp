/*
 * Keeps the program's single application object, which owns the back end and the forms and which
 * Application() hands out. AddForm takes a form in, creates its peers and runs its creation
 * handler; DestroyForm undoes this in reverse, and losing the main form ends Run just as the
 * terminated flag does. The message boxes go through ShowMessageBox to the back end, with error
 * texts built from the exception's type, the module's name and a code address.
 */
#include "platform/ui/Application.h"

#include <cxxabi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <typeinfo>

#include "ModuleBase.h"
#include "platform/system/Exception.h"
#include "platform/system/Paths.h"
#include "platform/system/ProgramFile.h"

namespace platform::ui {

namespace {

TApplication* g_application = nullptr;

// Cuts a demangled name down to its last part, so std::out_of_range gives out_of_range; the
// library's own exceptions name themselves. The demangled text is allocated with malloc, hence the
// free, which accepts null when demangling fails.
std::string ErrorTypeName(const std::exception& error) {
  if (const auto* own = dynamic_cast<const platform::system::Exception*>(&error)) return own->ClassName();
  int status = 0;
  char* demangled = abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : typeid(error).name();
  std::free(demangled);
  const auto scope = name.rfind("::");
  return scope == std::string::npos ? name : name.substr(scope + 2);
}

std::string ModuleName() {
  try {
    namespace sys = platform::system;
    return sys::Utf8FromPath(sys::PathFromUtf8(sys::ProgramFilePath()).filename());
  } catch (const std::exception&) {
    return "quillbook";
  }
}

// Until a program names itself, its title is its file's name without the
// extension, as the task bar shows it.
std::string DefaultTitle() {
  namespace sys = platform::system;
  const std::string stem = sys::Utf8FromPath(sys::PathFromUtf8(ModuleName()).stem());
  return stem.empty() ? ModuleName() : stem;
}

// The code address of the report, as an offset into the program's image so
// that it is the same from run to run.
std::string CodeAddress(const void* address) {
  // With the module at 0x7FF612340000, the address 0x7FF612345678 gives 00005678. A base of 0
  // leaves the low 32 bits of the address itself.
  const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(address) - ModuleBaseOf(address);
  char text[32];
  std::snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(value & 0xFFFFFFFFu));
  return text;
}

}  // namespace

TApplication& Application() {
  if (!g_application) throw std::logic_error("no application object");
  return *g_application;
}

bool HasApplication() { return g_application != nullptr; }

TApplication::TApplication(std::unique_ptr<Backend> backend)
    : m_backend(std::move(backend)), m_title(DefaultTitle()) {
  if (g_application) throw std::logic_error("an application object exists already");
  if (!m_backend) throw std::invalid_argument("the application needs a back end");
  // Registered only after both checks: a constructor that throws runs no destructor, so a refused
  // second object leaves the first one registered.
  g_application = this;
}

TApplication::~TApplication() {
  // The forms go while Application() still answers, because their OnDestroy handlers may call it.
  DestroyForms();
  g_application = nullptr;
}

void TApplication::AddForm(std::unique_ptr<TForm> form, bool mayBeMain) {
  TForm* raw = form.get();
  m_forms.push_back(std::move(form));
  if (!m_mainForm && mayBeMain) m_mainForm = raw;
  raw->CreatePeers(*m_backend);
  // A failing creation handler still leaves a created form.
  if (raw->OnCreate) Dispatch([&] { raw->OnCreate(raw); });
  // The creation handler may have destroyed the form, so raw is looked up again before it is used.
  if (HasForm(raw)) raw->FinishCreate();
}

// Compares addresses without following form, so it can be asked about a form that is already gone.
bool TApplication::HasForm(const TForm* form) const {
  for (const auto& owned : m_forms) {
    if (owned.get() == form) return true;
  }
  return false;
}

void TApplication::DestroyForm(TForm* form) {
  if (!HasForm(form)) return;
  // The handler runs while the form still has its peers and its place in the list.
  if (form->OnDestroy) Dispatch([&] { form->OnDestroy(form); });
  form->DestroyPeers();
  for (auto it = m_forms.begin(); it != m_forms.end(); ++it) {
    if (it->get() == form) {
      // Moved out first, so that the list is consistent while it dies.
      std::unique_ptr<TForm> dying = std::move(*it);
      m_forms.erase(it);
      if (m_mainForm == form) m_mainForm = nullptr;
      dying.reset();
      break;
    }
  }
}

void TApplication::DestroyForms() {
  while (!m_forms.empty()) DestroyForm(m_forms.back().get());
}

void TApplication::Run() {
  if (m_mainForm) m_mainForm->Show();
  while (!m_terminated && m_mainForm) m_backend->ProcessOne(true);
}

void TApplication::ProcessMessages() {
  while (!m_terminated && m_backend->ProcessOne(false)) {
  }
}

void TApplication::WaitMessages(unsigned timeoutMs) {
  if (m_terminated) {
    // The loop no longer runs after termination; sleeping for the whole time-out keeps a caller
    // that waits repeatedly from spinning.
    std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    return;
  }
  m_backend->ProcessOneWithin(timeoutMs);
  ProcessMessages();
}

void TApplication::PostQuitMessage() {
  // The flag is set by posted work on the loop's thread, so the current handler can finish before
  // the loop ends.
  m_backend->Post([this] { m_terminated = true; });
}

void TApplication::SetCursor(TCursor cursor) {
  m_cursor = cursor;
  m_backend->SetCursor(cursor);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  return MessageBoxResultId(ShowMessageBox(MessageBoxRequestFromFlags(text, caption, flags)));
}

TMsgResult TApplication::ShowMessageBox(const TMessageBoxRequest& request) {
  return m_backend->RunMessageBox(request);
}

void TApplication::ShowMessage(const std::string& text) {
  ShowMessageBox({m_title, text, TMsgKind::Information, TMsgButtons::Ok, TMsgResult::Ok});
}

void TApplication::ShowException(const std::exception& error) {
  ShowMessageBox({m_title, ErrorBoxText(error.what()), TMsgKind::Error, TMsgButtons::Ok, TMsgResult::Ok});
}

std::string TApplication::LastResortText(const std::exception& error) {
  // The return address lies in the caller of this function, so the report shows where the text was
  // requested, not where the exception was thrown.
  return "Exception " + ErrorTypeName(error) + " in module " + ModuleName() + " at " +
         CodeAddress(__builtin_return_address(0)) + ".\n" + ErrorBoxText(error.what());
}

void TApplication::ShowLastResortError(const std::exception& error) {
  ShowMessageBox({"Application Error", LastResortText(error), TMsgKind::Error, TMsgButtons::Ok, TMsgResult::Ok});
}

}  // namespace platform::ui
