// The book builder's output is pinned down byte for byte: a fixed folder of
// pages, built with a fixed stand-in reader program, must give the book whose
// size and hash were taken from the builder that held the whole book in
// memory and compressed on one thread. Any change to the order of entries,
// their compression or the mending of entries the reader would read wrongly
// shows up here.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PackTool.h"
#include "testsupport/TempDir.h"

namespace packtest {
namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

std::uint64_t Fnv1a(const std::string& bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

// Incompressible bytes: deflate keeps them as stored blocks, so marker texts
// planted in them survive into the compressed data and force the builder to
// compress those entries another way.
std::string Noise(std::size_t length, std::mt19937& random) {
  std::string bytes(length, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// Text that compresses well but not trivially.
std::string Prose(std::size_t words, std::mt19937& random) {
  static const char* const kWords[] = {"page", "book", "the", "reader", "quill", "of", "and", "light",
                                       "chapter", "moon", "river", "<b>bold</b>", "\n", "<p>"};
  std::string text = "<html><body>";
  for (std::size_t i = 0; i < words; ++i) {
    text += kWords[random() % (sizeof kWords / sizeof kWords[0])];
    text += ' ';
  }
  return text + "</body></html>";
}

// Builds the fixed folder under root/pages and the option inputs beside it.
void MakeFixture(const std::filesystem::path& root) {
  std::mt19937 random(20261222);
  const auto page = [&](const std::string& name, const std::string& content) { WriteFile(root / "pages" / name, content); };
  for (int i = 0; i < 120; ++i) page("chapter" + std::to_string(i) + ".htm", Prose(200 + 37 * i, random));
  page("index.htm", "<html><head><title>Fixture</title></head><body>home</body></html>");
  page("index.html", "the longer name after its prefix");
  page("empty.txt", "");
  page("pictures/big.bin", Noise(3 << 20, random));
  page("pictures/large.txt", Prose(400000, random));
  // Entries the reader would read wrongly when compressed the plain way: the
  // opening text in one's own data, and a later entry's end marker in an
  // earlier entry's data.
  page("a-opening.bin", Noise(3000, random) + "#1!#" + Noise(3000, random));
  page("b-closing.bin", Noise(3000, random) + "!2!#C-LATER.BIN" + Noise(3000, random));
  page("c-later.bin", Noise(500, random));
  page("sub/deep/Mixed Case.HTM", "<p>mixed</p>");
  WriteFile(root / "settings.ini", "[cSettings]\nDATA=11111111100000000001\nhome=index.htm\n[cInfo]\ntitle=Fixture\n");
  WriteFile(root / "pages.txt", "index.htm\nchapter0.htm\nchapter1.htm\n");
  // A stand-in reader: the opening text exactly once, followed by a zero byte.
  WriteFile(root / "reader", std::string("stand-in reader program #1!#\0 end of program", 45));
}

// Whatever the number of threads, the same bytes.
TEST(PackIdentityTest, BooksAreByteForByteThoseOfTheInMemoryBuilder) {
  testsupport::TempDir dir;
  MakeFixture(dir.Path());
  for (const char* jobs : {"1", "3", "16"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    const std::string book = dir / (std::string("book-") + jobs);
    const ProcessResult built = Pack({"build", dir / "pages", "-o", book, "--reader", dir / "reader", "--settings",
                                      dir / "settings.ini", "--page-list", dir / "pages.txt", "--jobs", jobs});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    const std::string bytes = ReadFile(book);
    EXPECT_EQ(bytes.size(), 3788642u);
    EXPECT_EQ(Fnv1a(bytes), 1548440833944496863u);
    EXPECT_EQ(Pack({"check", book}).exitCode, 0);
  }
}

}  // namespace
}  // namespace packtest
