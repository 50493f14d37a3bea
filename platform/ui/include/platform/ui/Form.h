#pragma once

#include <functional>
#include <string>

#include "platform/ui/Control.h"

namespace platform::ui {

enum class TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
enum class TFormStyle { fsNormal, fsStayOnTop };
enum class TPosition { poDesigned, poScreenCenter, poMainFormCenter };
enum class TCloseAction { caNone, caHide, caFree };

struct TBorderIcons {
  bool SystemMenu = true;
  bool Minimize = true;
  bool Maximize = true;
  bool operator==(const TBorderIcons&) const = default;
};

using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;

constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

// A top-level window. Its bounds are its outer size and place on the screen;
// its children are laid out in the client area inside the frame.
class TForm : public TWinControl {
 public:
  TForm();
  ~TForm() override;
  const char* Kind() const override { return "Form"; }

  // The form that owns this one (null: the application does).
  TForm* Owner() const { return m_owner; }
  void SetOwner(TForm* owner) { m_owner = owner; }

  TBorderStyle BorderStyle() const { return m_borderStyle; }
  void SetBorderStyle(TBorderStyle style);
  TBorderIcons BorderIcons() const { return m_borderIcons; }
  void SetBorderIcons(TBorderIcons icons);
  TFormStyle FormStyle() const { return m_formStyle; }
  void SetFormStyle(TFormStyle style);
  TWindowState WindowState() const { return m_windowState; }
  void SetWindowState(TWindowState state);
  // Where the form goes when it is first shown.
  TPosition Position() const { return m_position; }
  void SetPosition(TPosition position) { m_position = position; }

  void SetClientWidth(int width);
  void SetClientHeight(int height);
  TRect ClientRect() const override;
  TFrameExtents Frame() const;

  // Puts the form in the middle of the screen at its current size.
  void CenterOnScreen();
  void CenterOver(const TForm& other);

  void SetVisible(bool visible) override;
  void BringToFront();
  // Draws the form at once, without running the loop.
  void Repaint();

  // Asks the form to close: OnCloseQuery, then OnClose; closing the main
  // form ends the application's loop.
  void Close();
  // Shows the form and runs a nested loop until ModalResult is set or the
  // form closes; answers the result.
  int ShowModal();
  int ModalResult() const { return m_modalResult; }
  void SetModalResult(int result) { m_modalResult = result; }
  bool Modal() const { return m_modal; }
  // Destroys the form from the loop once the current handler has returned.
  void Release();
  // A key that no control took: Enter (13) clicks the default button, Esc
  // (27) the cancel button, if the form has a showing, enabled one.
  // Answers whether a button took the key.
  bool DialogKey(char key);

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnDestroy;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

  // What a back end reports when the user or the window manager moved or
  // resized the window; the model follows without pushing it back.
  void BackendMoved(int left, int top, int width, int height);

 private:
  friend class TApplication;
  void ApplyPosition();
  // Ends the design: from here on showing the form shows its window.
  void FinishCreate();
  bool m_created = false;
  bool m_designVisible = false;

  TForm* m_owner = nullptr;
  TBorderStyle m_borderStyle = TBorderStyle::bsSizeable;
  TBorderIcons m_borderIcons;
  TFormStyle m_formStyle = TFormStyle::fsNormal;
  TWindowState m_windowState = TWindowState::wsNormal;
  TPosition m_position = TPosition::poDesigned;
  TRect m_restored;
  bool m_positioned = false;
  bool m_modal = false;
  int m_modalResult = mrNone;
  bool m_fromBackend = false;

 public:
  // True while the model takes a size from the back end: peers must not
  // push it back.
  bool UpdatingFromBackend() const { return m_fromBackend; }
};

}  // namespace platform::ui
