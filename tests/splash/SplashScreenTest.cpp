// The splash window on the headless back end: what its creation loads from
// the book, when its timer removes it, and what a broken book leaves.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "testsupport/Bitmap.h"
#include "archive/ArchiveWriter.h"
#include "archive/SimExe.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/headless/HeadlessBackend.h"
#include "splash/TSplashScreen.h"
#include "testsupport/TempDir.h"

namespace {

namespace ui = platform::ui;
using Splash::TSplashScreen;

// A book file: the program part, then XSEI.MOXE and XSE0.MOXE as asked.
struct SplashBook {
  std::optional<std::string> seconds;  // nothing: no XSEI.MOXE
  std::string picture;                 // empty: no XSE0.MOXE
  std::string rawPicture;              // XSE0.MOXE stored as these bytes, not compressed
};

class SplashTest : public ::testing::Test {
 protected:
  SplashTest() {
    auto backend = std::make_unique<ui::headless::HeadlessBackend>();
    m_backend = backend.get();
    // No title is set: the splash comes before the program names itself.
    m_app = std::make_unique<ui::TApplication>(std::move(backend));
  }
  ~SplashTest() override {
    m_app.reset();
    Splash::FinalizeModule();
    SimExe::ReleaseSelfImage();
  }

  std::string WriteBook(const SplashBook& book) {
    archive::ArchiveWriter writer(std::string("reader program #1!#") + std::string(1, '\0') + "code");
    if (book.seconds) writer.Add("XSEI.MOXE", *book.seconds);
    if (!book.picture.empty()) writer.Add("XSE0.MOXE", book.picture);
    std::string bytes = writer.Finish();
    if (!book.rawPicture.empty()) bytes += archive::RawEntry("XSE0.MOXE", book.rawPicture);
    const std::string path = m_dir / "book";
    testsupport::WriteFile(path, bytes);
    return path;
  }

  // Creates the splash the way the program body does, with an outdated self
  // image in memory: creation must read the book afresh.
  TSplashScreen* CreateSplash(const SplashBook& book) {
    const std::string path = WriteBook(book);
    SimExe::SetSelfImage("an outdated image");
    return m_app->CreateForm<TSplashScreen>([path] { SimExe::LoadSelfImageFrom(path); });
  }

  bool Alive(const TSplashScreen* splash) const { return m_app->HasForm(splash); }

  testsupport::TempDir m_dir;
  ui::headless::HeadlessBackend* m_backend = nullptr;
  std::unique_ptr<ui::TApplication> m_app;
};

TEST_F(SplashTest, DesignIsABorderlessCentredWindowOnTopWithAnUnstretchedPicture) {
  TSplashScreen* splash = CreateSplash({"5", testsupport::MakeSolidBmp(4, 4, 0x3366CC), ""});
  EXPECT_EQ(splash->BorderStyle(), ui::TBorderStyle::bsNone);
  EXPECT_EQ(splash->BorderIcons(), (ui::TBorderIcons{false, false, false}));
  EXPECT_EQ(splash->FormStyle(), ui::TFormStyle::fsStayOnTop);
  EXPECT_EQ(splash->Position(), ui::TPosition::poScreenCenter);
  EXPECT_EQ(splash->Color(), ui::clBtnFace);
  EXPECT_EQ(splash->Caption(), "SplashScreen");
  EXPECT_TRUE(splash->Visible());
  // The design size, centred on the 1024 by 768 headless screen.
  EXPECT_EQ(splash->BoundsRect(), (ui::TRect{459, 366, 564, 401}));
  EXPECT_EQ(splash->ClientWidth(), 105);
  EXPECT_EQ(splash->ClientHeight(), 35);
  EXPECT_FALSE(splash->Image1->Stretch());
  splash->SetBounds(0, 0, 400, 300);
  EXPECT_EQ(splash->Image1->BoundsRect(), (ui::TRect{0, 0, 400, 300}));
}

struct CreateCase {
  const char* name;
  SplashBook book;
  std::string box;           // the error box's text; empty when none is shown
  std::optional<unsigned> interval;  // nothing: the timer never started
  int pictureWidth;
  int pictureHeight;
  bool timeKept = true;  // the module holds its copy of the time text
};

void PrintTo(const CreateCase& c, std::ostream* out) { *out << c.name; }

class SplashCreateTest : public SplashTest, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(SplashCreateTest, LoadsThePictureStartsTheTimerAndGoesAtItsTime) {
  const CreateCase& c = GetParam();
  TSplashScreen* splash = CreateSplash(c.book);

  ASSERT_TRUE(Alive(splash));
  EXPECT_TRUE(splash->Visible());
  const auto& boxes = m_backend->MessageBoxes();
  if (c.box.empty()) {
    EXPECT_TRUE(boxes.empty()) << boxes.front().Text;
  } else {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, c.box);
    // The application's title of that moment: the program file's name.
    EXPECT_EQ(boxes[0].Caption, "test_splash");
    EXPECT_EQ(boxes[0].Kind, ui::TMsgKind::Error);
  }
  EXPECT_EQ(splash->Image1->Picture().Width(), c.pictureWidth);
  EXPECT_EQ(splash->Image1->Picture().Height(), c.pictureHeight);
  EXPECT_EQ(Splash::SecondsText(), c.timeKept ? c.book.seconds.value_or("") : "");

  if (!c.interval) {
    EXPECT_FALSE(splash->Timer1->Enabled());
    m_backend->Advance(24u * 3600u * 1000u);
    EXPECT_TRUE(Alive(splash));
    return;
  }
  EXPECT_TRUE(splash->Timer1->Enabled());
  EXPECT_EQ(splash->Timer1->Interval(), *c.interval);
  m_backend->Advance(*c.interval - 1);
  ASSERT_TRUE(Alive(splash)) << "gone before its time";
  EXPECT_TRUE(splash->Visible());
  m_backend->Advance(1);
  EXPECT_FALSE(Alive(splash));
  EXPECT_EQ(m_backend->ActiveTimerCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Splash, SplashCreateTest,
    ::testing::Values(
        CreateCase{"ThreeSecondsWithAPicture", {"3", testsupport::MakeSolidBmp(400, 300, 0x3366CC), ""}, "", 3000, 400, 300},
        // 0 seconds still needs a timer that fires: 1 ms.
        CreateCase{"ZeroSeconds", {"0", testsupport::MakeSolidBmp(2, 2, 0x3366CC), ""}, "", 1, 2, 2},
        CreateCase{"NoPicture", {"2", "", ""}, "", 2000, 0, 0},
        CreateCase{"LeadingSpacesAndSign", {"  +4", "", ""}, "", 4000, 0, 0},
        CreateCase{"DollarHexadecimal", {"$A", "", ""}, "", 10000, 0, 0},
        CreateCase{"ZeroXHexadecimal", {"0x2", "", ""}, "", 2000, 0, 0},
        // A time below zero has already passed.
        CreateCase{"NegativeSeconds", {"-5", testsupport::MakeSolidBmp(2, 2, 0x3366CC), ""}, "", 1, 2, 2},
        // Longer than the timer can count: its longest interval.
        CreateCase{"TooLongForTheTimer", {"2147483647", "", ""}, "", 4294967295u, 0, 0},
        CreateCase{"LastIntervalThatFits", {"4294967", "", ""}, "", 4294967000u, 0, 0},
        CreateCase{"TrailingLineBreak",
                   {"3\r\n", testsupport::MakeSolidBmp(4, 4, 0x3366CC), ""},
                   "'3\r\n' is not a valid integer value.",
                   std::nullopt, 0, 0},
        CreateCase{"NotANumber", {"three", "", ""}, "'three' is not a valid integer value.", std::nullopt, 0, 0},
        // The timer already runs when the picture turns out to be no bitmap.
        CreateCase{"PictureIsNoBitmap",
                   {"1", "GIF89a and then some more bytes", ""},
                   "Bitmap image is not valid.",
                   1000, 0, 0},
        // The picture is read before the time: nothing else happens.
        CreateCase{"PictureDoesNotDecode", {"1", "", "not zlib data"}, "data error.", std::nullopt, 0, 0, false}),
    [](const auto& info) { return info.param.name; });

TEST_F(SplashTest, TheTickHidesTheWindowAndItsDestructionComesAfterTheNotification) {
  TSplashScreen* splash = CreateSplash({"1", "", ""});
  while (m_backend->ProcessOne(false)) {
  }
  ASSERT_TRUE(Alive(splash));
  // Nothing pending: the wait jumps to the timer and handles its tick alone.
  ASSERT_TRUE(m_backend->ProcessOne(true));
  EXPECT_EQ(m_backend->Now(), 1000u);
  ASSERT_TRUE(Alive(splash));
  EXPECT_FALSE(splash->Visible());
  EXPECT_FALSE(splash->Timer1->Enabled());
  ASSERT_TRUE(m_backend->ProcessOne(false));
  EXPECT_FALSE(Alive(splash));
}

TEST_F(SplashTest, ModuleFinalisationReleasesTheTimeText) {
  CreateSplash({"7", "", ""});
  EXPECT_EQ(Splash::SecondsText(), "7");
  Splash::FinalizeModule();
  EXPECT_EQ(Splash::SecondsText(), "");
}

}  // namespace
