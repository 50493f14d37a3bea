/*
 * Runs forms, timers, message boxes and modal dialogs on the headless back end, where time is a
 * counter that moves when a test calls Advance or a loop waits. Ticks therefore fall on exact
 * moments and can be compared as plain numbers. Each test makes its own HeadlessApp, so clock,
 * queue and forms start fresh. The first form created serves as the main form, which is why
 * several tests create a Window before the form they are about. User actions are played by direct
 * calls, or by an idle or message box handler that runs inside the loop under test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HeadlessApp.h"
#include "platform/ui/Button.h"
#include "platform/ui/Timer.h"

namespace {

using namespace platform::ui;

// A form whose timer notes the clock reading at each tick, so that a test can compare ticks with a
// list of moments. The timer stays silent until a test enables it.
class Window : public TForm {
 public:
  Window() {
    timer = Add<TTimer>();
    timer->OnTimer = [this](TObject*) { ticks.push_back(static_cast<int>(backend().Now())); };
  }
  static headless::HeadlessBackend& backend() {
    // The cast holds because uitest::HeadlessApp installs this back end. One must be alive
    // whenever a tick is recorded.
    return static_cast<headless::HeadlessBackend&>(Application().GetBackend());
  }
  TTimer* timer;
  std::vector<int> ticks;
};

// One step of a timer script: at a moment, do something to the timer.
struct TimerStep {
  // A reading of the clock, not a delay after the previous step. Steps must be in ascending order:
  // the difference to Now() is unsigned, and an earlier moment would wrap to an enormous advance.
  int at;
  enum { Enable, Disable, Interval } what;
  // Read by the Interval step alone; 0 there silences the timer.
  unsigned value = 0;
};

struct TimerCase {
  const char* name;
  unsigned interval;
  std::vector<TimerStep> steps;
  int until;
  std::vector<int> expectedTicks;
};

class TimerSemantics : public testing::TestWithParam<TimerCase> {};

TEST_P(TimerSemantics, FiresAtTheExpectedMoments) {
  uitest::HeadlessApp h;
  auto* w = h.app.CreateForm<Window>();
  const auto& c = GetParam();
  w->timer->SetInterval(c.interval);
  for (const TimerStep& step : c.steps) {
    // Ticks due on the way fire before the step is applied. With a period of 100 and Disable at
    // 150, the tick at 100 is recorded and the one at 200 never comes.
    h.backend->Advance(static_cast<std::uint64_t>(step.at) - h.backend->Now());
    switch (step.what) {
      case TimerStep::Enable: w->timer->SetEnabled(true); break;
      case TimerStep::Disable: w->timer->SetEnabled(false); break;
      case TimerStep::Interval: w->timer->SetInterval(step.value); break;
    }
  }
  h.backend->Advance(static_cast<std::uint64_t>(c.until) - h.backend->Now());
  EXPECT_EQ(w->ticks, c.expectedTicks);
}

// The period counts from the last real start. Disabled at 150 and enabled at 170, a timer of 100
// next fires at 270, the 50 already elapsed being lost. An interval of 30 set at 50 gives 80, 110
// and 140.
INSTANTIATE_TEST_SUITE_P(
    Timer, TimerSemantics,
    testing::Values(
        TimerCase{"DisabledByDefault", 100, {}, 500, {}},
        TimerCase{"Periodic", 100, {{0, TimerStep::Enable}}, 350, {100, 200, 300}},
        // Enabling an enabled timer does not restart its period.
        TimerCase{"EnableTwiceKeepsPeriod", 100, {{0, TimerStep::Enable}, {60, TimerStep::Enable}}, 250, {100, 200}},
        TimerCase{"IntervalZeroNeverFires", 0, {{0, TimerStep::Enable}}, 10000, {}},
        TimerCase{"DisableStops", 100, {{0, TimerStep::Enable}, {150, TimerStep::Disable}}, 1000, {100}},
        TimerCase{"ReenableCountsFromThen", 100,
                  {{0, TimerStep::Enable}, {150, TimerStep::Disable}, {170, TimerStep::Enable}}, 400, {100, 270, 370}},
        TimerCase{"NewIntervalRestarts", 100, {{0, TimerStep::Enable}, {50, TimerStep::Interval, 30}}, 150, {80, 110, 140}},
        TimerCase{"IntervalZeroWhileRunningSilences", 100,
                  {{0, TimerStep::Enable}, {150, TimerStep::Interval, 0}}, 1000, {100}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Loop, QuitPostedBeforeRunEndsItAtTheFirstTurn) {
  uitest::HeadlessApp h;
  auto* w = h.app.CreateForm<Window>();
  // A live timer makes the check sharp: a loop that waited even once before seeing the quit would
  // move the clock to 10 and record a tick.
  w->timer->SetInterval(10);
  w->timer->SetEnabled(true);
  h.app.PostQuitMessage();
  h.app.Run();
  EXPECT_TRUE(w->Visible()) << "the main form is shown all the same";
  EXPECT_TRUE(w->ticks.empty());
  EXPECT_EQ(h.backend->Now(), 0u);
}

TEST(Loop, ClosingTheMainFormEndsRun) {
  uitest::HeadlessApp h;
  auto* w = h.app.CreateForm<Window>();
  std::vector<std::string> events;
  w->OnClose = [&](TObject*, TCloseAction&) { events.push_back("close"); };
  w->OnDestroy = [&](TObject*) { events.push_back("destroy"); };
  w->timer->SetInterval(100);
  w->timer->SetEnabled(true);
  w->timer->OnTimer = [&](TObject*) {
    events.push_back("tick");
    // An exact comparison is sound because the ticks come at 100, 200 and 300 on the headless
    // clock.
    if (h.backend->Now() == 300) w->Close();
  };
  h.app.Run();
  EXPECT_EQ(events, (std::vector<std::string>{"tick", "tick", "tick", "close"}));
  // Closing ended Run but did not destroy the form. The forms are destroyed here while events
  // still exists: it is declared after h, so it goes out of scope before h does.
  h.app.DestroyForms();
  EXPECT_EQ(events.back(), "destroy");
}

TEST(Loop, FailingCloseHandlerKeepsTheWindowOpen) {
  uitest::HeadlessApp h;
  auto* w = h.app.CreateForm<Window>();
  int closes = 0;
  w->OnClose = [&](TObject*, TCloseAction&) {
    // The first close fails and the second succeeds. The exception does not leave Close(): it
    // becomes a message box, whose text gains a full stop, and the application runs on.
    if (++closes == 1) throw std::runtime_error("cannot save");
  };
  w->Show();
  w->Close();
  EXPECT_FALSE(h.app.Terminated());
  ASSERT_EQ(h.backend->MessageBoxes().size(), 1u);
  EXPECT_EQ(h.backend->MessageBoxes()[0].Text, "cannot save.");
  w->Close();
  EXPECT_TRUE(h.app.Terminated());
}

TEST(Loop, TimerFiresWhileAMessageBoxIsUp) {
  uitest::HeadlessApp h;
  auto* w = h.app.CreateForm<Window>();
  w->timer->SetInterval(100);
  std::vector<int> ticksSeenByBox;
  // The user waits 350 ms before answering; the box's loop runs meanwhile.
  h.backend->SetMessageBoxAnswer([&](const TMessageBoxRequest&) {
    // Runs inside ShowMessage, before that call returns. The timer was enabled at 0, so 350 ms
    // bring the ticks at 100, 200 and 300.
    h.backend->Advance(350);
    // A copy taken before the box is answered, since the click handler adds its own mark to the
    // same list afterwards.
    ticksSeenByBox = w->ticks;
    return TMsgResult::Ok;
  });
  auto* button = w->Add<TButton>();
  button->OnClick = [&](TObject*) {
    w->timer->SetEnabled(true);
    h.app.ShowMessage("Welcome");
    // No clock reading can be -1, so it marks the point where the handler resumed.
    w->ticks.push_back(-1);
  };
  button->Click();
  EXPECT_EQ(ticksSeenByBox, (std::vector<int>{100, 200, 300}));
  EXPECT_EQ(w->ticks.back(), -1) << "the handler goes on after the box";
}

class Dialog : public TForm {
 public:
  Dialog() {
    ok = Add<TButton>();
    // Closes without setting a modal result, which ShowModal then reports as mrCancel.
    ok->OnClick = [this](TObject*) { Close(); };
  }
  TButton* ok;
};

TEST(Loop, ShowModalRunsANestedLoopUntilTheDialogCloses) {
  uitest::HeadlessApp h;
  auto* main = h.app.CreateForm<Window>();
  auto* dialog = h.app.CreateForm<Dialog>();
  main->timer->SetInterval(50);
  main->timer->SetEnabled(true);
  bool visibleInside = false;
  h.backend->SetIdleHandler([&] {
    // Returning false lets the loop go on to the next timer. With a period of 50 the handler is
    // past 120 first at 150, hence three ticks and not two; without the running timer nothing
    // would move the clock.
    if (h.backend->Now() < 120) return false;
    visibleInside = dialog->Visible();
    dialog->ok->Click();
    return true;
  });
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_TRUE(visibleInside);
  EXPECT_FALSE(dialog->Visible());
  EXPECT_EQ(main->ticks, (std::vector<int>{50, 100, 150}));
  EXPECT_TRUE(h.app.HasForm(dialog)) << "closing a modal form only hides it";
  EXPECT_FALSE(h.app.Terminated());
}

TEST(Loop, ModalResultOfTheButtonIsTheAnswer) {
  uitest::HeadlessApp h;
  h.app.CreateForm<Window>();
  auto* dialog = h.app.CreateForm<Dialog>();
  // Takes away the handler that calls Close(), so that the button's modal result alone must end
  // the dialog.
  dialog->ok->OnClick = nullptr;
  dialog->ok->SetModalResult(mrOk);
  h.backend->SetIdleHandler([&] {
    dialog->ok->Click();
    return true;
  });
  EXPECT_EQ(dialog->ShowModal(), mrOk);
}

TEST(Loop, FormReleasedInItsOwnTimerGoesAfterTheHandler) {
  uitest::HeadlessApp h;
  // Takes the place of the main form, so that releasing the splash form is not the end of the
  // application. Its own timer stays disabled and does not count in the timer check below.
  h.app.CreateForm<Window>();
  auto* splash = h.app.CreateForm<Window>();
  bool aliveAfterRelease = false;
  splash->timer->SetInterval(1);
  splash->timer->SetEnabled(true);
  splash->timer->OnTimer = [&](TObject*) {
    // Release() only asks for destruction. Destroying the form at once would destroy the handler
    // that is still running, so the form must still be known on the next line.
    splash->Release();
    aliveAfterRelease = h.app.HasForm(splash);
  };
  h.backend->Advance(5);
  EXPECT_TRUE(aliveAfterRelease);
  EXPECT_FALSE(h.app.HasForm(splash));
  EXPECT_EQ(h.backend->ActiveTimerCount(), 0u) << "its timer went with it";
}

TEST(Loop, ProcessMessagesRunsWhatIsPendingAndReturns) {
  uitest::HeadlessApp h;
  std::vector<int> order;
  h.backend->Post([&] {
    order.push_back(1);
    // Posted while the queue is being worked off, it lands behind 2, which was already waiting.
    // ProcessMessages must handle it too before it returns.
    h.backend->Post([&] { order.push_back(3); });
  });
  h.backend->Post([&] { order.push_back(2); });
  h.app.ProcessMessages();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(h.backend->PendingCount(), 0u);
}

// A wait for messages on the headless clock: it returns with what came
// first, a message, a timer or its deadline, and the clock moves no further
// than that; what is pending then is handled too.
struct WaitCase {
  const char* name;
  bool posted;        // work waiting before the wait
  int timerInterval;  // 0: no timer
  unsigned timeoutMs;
  // Where the clock must stand after the wait: the moment of whatever ended it, so 30 for a timer
  // of 30 with a timeout of 100.
  int clockAfter;
  std::vector<std::string> handled;
};

// GoogleTest finds this by argument type and prints the name; otherwise it would dump the bytes of
// the struct.
void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.name; }

class WaitMessagesTest : public testing::TestWithParam<WaitCase> {};

TEST_P(WaitMessagesTest, ReturnsWithTheFirstOfMessageTimerAndDeadline) {
  const WaitCase& c = GetParam();
  uitest::HeadlessApp h;
  std::vector<std::string> handled;
  if (c.timerInterval > 0) {
    h.backend->StartTimer(static_cast<unsigned>(c.timerInterval), [&] {
      handled.push_back("tick at " + std::to_string(h.backend->Now()));
      // Posted from within the tick, to show that the same wait also handles work a timer leaves
      // behind.
      h.backend->Post([&] { handled.push_back("work of the tick"); });
    });
  }
  if (c.posted) h.backend->Post([&] { handled.push_back("posted"); });
  h.app.WaitMessages(c.timeoutMs);
  EXPECT_EQ(static_cast<int>(h.backend->Now()), c.clockAfter);
  EXPECT_EQ(handled, c.handled);
}

// On a tie at 100 the timer still fires. Work already posted ends the wait at 0, before the timer
// at 30 is reached, and a zero timeout never moves the clock.
INSTANTIATE_TEST_SUITE_P(
    Loop, WaitMessagesTest,
    testing::Values(WaitCase{"NothingComes", false, 0, 100, 100, {}},
                    WaitCase{"TimerBeforeTheDeadline", false, 30, 100, 30, {"tick at 30", "work of the tick"}},
                    WaitCase{"TimerAfterTheDeadline", false, 300, 100, 100, {}},
                    WaitCase{"TimerAtTheDeadline", false, 100, 100, 100, {"tick at 100", "work of the tick"}},
                    WaitCase{"PendingWorkAtOnce", true, 30, 100, 0, {"posted"}},
                    WaitCase{"ZeroTimeout", false, 30, 0, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Loop, WaitAfterTheEndHandlesNothing) {
  uitest::HeadlessApp h;
  bool ran = false;
  h.backend->Post([&] { ran = true; });
  h.app.Terminate();
  h.app.WaitMessages(1);
  EXPECT_FALSE(ran);
  // The posted work is neither run nor dropped; it stays in the queue.
  EXPECT_EQ(h.backend->PendingCount(), 1u);
}

TEST(Loop, RunWithNothingToWaitForIsAnError) {
  uitest::HeadlessApp h;
  // Its timer is disabled, nothing is posted and no idle handler is set, so no event could ever
  // end the wait. Run must report that to its caller rather than hang.
  h.app.CreateForm<Window>();
  EXPECT_THROW(h.app.Run(), std::logic_error);
}

}  // namespace
