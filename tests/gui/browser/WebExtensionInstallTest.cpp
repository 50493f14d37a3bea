// The web extension the reader carries, written out where the web
// processes can load it.
#include "platform/browser/webkit/WebExtensionInstall.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/browser/webkit/WebExtensionImage.h"
#include "testsupport/TempDir.h"

namespace wk = platform::browser::webkit;
namespace fs = std::filesystem;

namespace {

// GLib returns the digest as a newly allocated string of lowercase hex digits, so it is copied
// into a std::string before being freed.
std::string Sha256(const std::string& bytes) {
  gchar* text = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()),
                                            bytes.size());
  std::string hash = text;
  g_free(text);
  return hash;
}

// symlink_status does not follow a link, so a link left at the path is not judged by its target.
// The mask keeps the nine rwx bits and drops set-id and sticky bits.
fs::perms Mode(const fs::path& path) { return fs::symlink_status(path).permissions() & fs::perms::all; }

// The folder carries the first 16 hex digits of the image's hash, giving a name of 7 + 16 = 23
// characters that changes with the module's bytes.
std::string ModuleFolderName() { return "webext-" + std::string(wk::WebExtensionImageSha256().substr(0, 16)); }

std::string Install(const std::vector<std::string>& places) {
  return wk::InstallWebExtension(places, wk::WebExtensionImage(), wk::WebExtensionImageSha256());
}

TEST(WebExtensionImage, IsTheBuiltModuleWithItsHash) {
  // Stops the test on an empty or stub image before its first bytes are looked at.
  ASSERT_GT(wk::WebExtensionImage().size(), 1000u);
  // The literal is in two pieces because a hex escape takes in every hex digit after it: written
  // as one, the E of ELF would join \x7F.
  EXPECT_EQ(wk::WebExtensionImage().substr(0, 4), "\x7F" "ELF");
  EXPECT_EQ(Sha256(std::string(wk::WebExtensionImage())), wk::WebExtensionImageSha256());
}

TEST(WebExtensionPlaces, AreTheRuntimeFolderThenTheCacheNeverTheTemporaryFolder) {
  // A null stands for an unset variable and "" for one set to nothing. Relative values are passed
  // over as if unset, and with no usable variable the list is empty rather than falling back on a
  // temporary folder.
  const struct {
    const char* runtime;
    const char* cache;
    const char* home;
    std::vector<std::string> places;
  } kCases[] = {
      {"/run/user/7", "/c", "/h", {"/run/user/7/quillbook", "/c/quillbook"}},
      {nullptr, nullptr, "/h", {"/h/.cache/quillbook"}},
      {"relative", "relative", "/h", {"/h/.cache/quillbook"}},
      {"", "", "", {}},
  };
  for (const auto& c : kCases) {
    testsupport::ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime ? c.runtime : "");
    testsupport::ScopedEnv cache("XDG_CACHE_HOME", c.cache ? c.cache : "");
    testsupport::ScopedEnv home("HOME", c.home);
    // ScopedEnv is given a string, so a null case is first set to "" and only then removed from
    // the environment.
    if (!c.runtime) g_unsetenv("XDG_RUNTIME_DIR");
    if (!c.cache) g_unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(wk::WebExtensionPlaces(), c.places) << (c.runtime ? c.runtime : "(none)");
  }
}

TEST(InstallWebExtension, TakesTheFirstPlaceThatIsPrivateToTheUser) {
  enum class Setup { kMissing, kOpenToOthers, kAFile, kALinkToAFolder };
  const struct {
    const char* what;
    Setup setup;
    bool firstTaken;
  } kCases[] = {
      {"a place not made yet", Setup::kMissing, true},
      {"a place others may enter", Setup::kOpenToOthers, true},
      {"a file where the place would be", Setup::kAFile, false},
      {"a link where the place would be", Setup::kALinkToAFolder, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    const fs::path first = dir.Path() / "first" / "quillbook";
    const fs::path second = dir.Path() / "second" / "quillbook";
    switch (c.setup) {
      case Setup::kMissing:
        break;
      // The place starts as mode 0774. It is still taken, but the checks below want it narrowed to
      // 0700.
      case Setup::kOpenToOthers:
        fs::create_directories(first);
        fs::permissions(first, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_read);
        break;
      case Setup::kAFile:
        testsupport::WriteFile(first, "not a folder");
        break;
      case Setup::kALinkToAFolder:
        fs::create_directories(dir.Path() / "elsewhere");
        fs::create_directories(first.parent_path());
        fs::create_symlink(dir.Path() / "elsewhere", first);
        break;
    }
    // A file or a link in the first place must make the install move on to the second, so each
    // check below runs against whichever place should have won.
    const fs::path place = c.firstTaken ? first : second;
    const std::string folder = Install({first.string(), second.string()});
    EXPECT_EQ(folder, (place / ModuleFolderName()).string());
    EXPECT_EQ(testsupport::ReadFile(place / ModuleFolderName() / "quillbook-webext.so"), wk::WebExtensionImage());
    EXPECT_EQ(Mode(place), fs::perms::owner_all);
    EXPECT_EQ(Mode(place / ModuleFolderName()), fs::perms::owner_all);
    // The module alone is in its folder: WebKit loads every module there.
    EXPECT_EQ(std::distance(fs::directory_iterator(place / ModuleFolderName()), fs::directory_iterator()), 1);
    // Skipping the link is not enough: nothing may have been written through it into the folder it
    // points to.
    if (c.setup == Setup::kALinkToAFolder) {
      EXPECT_TRUE(fs::is_empty(dir.Path() / "elsewhere"));
    }
  }
}

TEST(InstallWebExtension, UsesTheModuleThereAndReplacesOneWithOtherBytes) {
  testsupport::TempDir dir;
  const std::string place = (dir.Path() / "quillbook").string();
  const fs::path module = fs::path(place) / ModuleFolderName() / "quillbook-webext.so";
  ASSERT_FALSE(Install({place}).empty());
  struct stat before {};
  ASSERT_EQ(stat(module.c_str(), &before), 0);
  ASSERT_FALSE(Install({place}).empty());
  struct stat again {};
  ASSERT_EQ(stat(module.c_str(), &again), 0);
  // The same inode number shows that the second install kept the file, since a replacement moved
  // into its place would have a new one.
  EXPECT_EQ(again.st_ino, before.st_ino);

  // One wrong module differs in length. The other has the right length and only wrong bytes, so
  // comparing sizes alone would not catch it.
  for (const std::string& wrong : {std::string("short"), std::string(wk::WebExtensionImage().size(), 'x')}) {
    testsupport::WriteFile(module, wrong);
    EXPECT_FALSE(Install({place}).empty());
    EXPECT_EQ(testsupport::ReadFile(module), wk::WebExtensionImage());
  }
}

TEST(InstallWebExtension, RefusesAModuleTheSystemCannotLoad) {
  testsupport::TempDir dir;
  // The hash passed below is the true hash of these bytes, so the refusal must come from what they
  // are and not from a mismatch.
  const std::string bytes = "this is no module";
  EXPECT_EQ(wk::InstallWebExtension({(dir.Path() / "quillbook").string()}, bytes, Sha256(bytes)), "");
  EXPECT_EQ(wk::InstallWebExtension({}, wk::WebExtensionImage(), wk::WebExtensionImageSha256()), "");
}

TEST(InstallWebExtension, ReadersStartingTogetherShareOneWholeModule) {
  testsupport::TempDir dir;
  const std::string place = (dir.Path() / "quillbook").string();
  // Sized before the threads start: each thread writes its own element, so the vector never
  // reallocates under them and needs no lock.
  std::vector<std::string> folders(8);
  std::vector<std::thread> readers;
  for (auto& folder : folders) readers.emplace_back([&] { folder = Install({place}); });
  for (auto& reader : readers) reader.join();
  for (const auto& folder : folders) EXPECT_EQ(folder, place + "/" + ModuleFolderName());
  EXPECT_EQ(testsupport::ReadFile(folders[0] + "/quillbook-webext.so"), wk::WebExtensionImage());
  // No partly written module is left beside the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(place), fs::directory_iterator()), 1);
}

}  // namespace
