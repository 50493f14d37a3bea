/*
 * Checks the entry index against a plain search of the same image, which serves as the reference
 * for what a lookup must return. The images are hand-made layouts, many small random archives and
 * one large image, and a lookup that finds nothing has to agree as well. Expected positions are
 * therefore not written down; they come from PlainLocate at run time. Marker counts are checked
 * separately, against a fixed number and against a byte-by-byte count.
 */
#include "archive/EntryIndex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ReferenceSearch.h"

namespace {

using archivetest::PlainLocate;
using archivetest::PlainLocation;

// Brings the index's result into the reference's type so that the two compare directly; a miss
// stays nullopt.
std::optional<PlainLocation> IndexLocate(const SimExe::EntryIndex& index, std::string_view name) {
  const auto found = index.Locate(name);
  if (!found) return std::nullopt;
  return PlainLocation{found->dataStart, found->dataEnd};
}

// Joins the parts without compression or checks, so layouts that the writer refuses can be made.
// Entry("A", "d") gives "#1!#A", the byte 0xB6, then "d!2!#A".
std::string Entry(const std::string& name, const std::string& data) {
  return "#1!#" + name + "\xB6" + data + "!2!#" + name;
}

struct LayoutCase {
  const char* label;
  std::string image;
  std::vector<std::string> queries;
};

// Hand-made layouts where the first-occurrence rules give surprising answers.
TEST(EntryIndexTest, AgreesWithPlainSearchOnHandMadeLayouts) {
  // Longer than the 1024 characters queried as its prefix below, which is not a stored name
  // itself.
  const std::string longName(1500, 'L');
  // Some literals are split after \xB6 because a hex escape takes in each hex digit that follows:
  // "\xB6data" would read "da" as part of the number. Before a letter such as x no split is
  // needed.
  const std::vector<LayoutCase> cases = {
      {"longer name first: its end marker starts with the shorter one's",
       Entry("INDEX.HTML", "aa") + Entry("INDEX.HTM", "bb"), {"INDEX.HTM", "INDEX.HTML", "INDEX.HT", ""}},
      {"shorter name first", Entry("INDEX.HTM", "aa") + Entry("INDEX.HTML", "bb"), {"INDEX.HTM", "INDEX.HTML"}},
      {"duplicates", Entry("A", "1") + Entry("A", "2"), {"A"}},
      {"missing end marker", "#1!#A\xB6xyz" + Entry("B", "q"), {"A", "B"}},
      {"end marker before the entry", "!2!#A" + Entry("A", "d"), {"A"}},
      {"overlapping openings", "#1!#1!#X\xB6" "data!2!#X", {"X", "1!#X", ""}},
      {"empty name", "#1!#\xB6" "dd!2!#", {"", "A"}},
      {"opening at the very end", "abc#1!#", {"", "A"}},
      {"terminator inside the query", Entry("A\xB6" "B", "zz") + Entry("A", "y"), {"A\xB6" "B", "A", "\xB6", "A\xB6"}},
      {"marker text inside data", Entry("P", "#1!#Q\xB6..!2!#Q") + Entry("Q", "real"), {"P", "Q"}},
      {"closing text overlapping the name", "#1!#!2!#\xB6" "ab!2!#!2!#", {"!2!#", ""}},
      {"names longer than the indexed limit", Entry(longName, "x") + Entry(longName + "M", "y"),
       {longName, longName + "M", longName.substr(0, 1024)}},
      {"lower-case stored name", Entry("page.htm", "x"), {"page.htm", "PAGE.HTM"}},
      {"nothing at all", "", {"", "A"}},
  };
  for (const LayoutCase& c : cases) {
    const SimExe::EntryIndex index(c.image);
    for (const std::string& query : c.queries) {
      EXPECT_EQ(IndexLocate(index, query), PlainLocate(c.image, query)) << c.label << ", query \"" << query << "\"";
    }
  }
}

TEST(EntryIndexTest, CountsOverlappingMarkers) {
  // "#1!#1!#" holds two openings; "!2!#!2!#" two closings.
  const std::string image = "xx#1!#1!#yy!2!#!2!#zz";
  // The two openings share a "#", so a scan that skipped past each hit would miss the second one
  // and report 3.
  EXPECT_EQ(SimExe::EntryIndex(image).MarkerCount(), 4u);
}

// Random small archives made to provoke every rule: names that are prefixes
// of one another, duplicates, lower case, marker text planted in data,
// missing end markers, overlapping markers, 0xB6 and empty queries.
class RandomArchive {
 public:
  // The seed fixes the sequence of draws, so a failing archive can be made again from the seed in
  // the message. Image must be called before Queries, which builds on the names that Image has
  // made.
  explicit RandomArchive(std::uint32_t seed) : m_random(seed) {}

  std::string Image() {
    MakeNames();
    std::string image = RandomBytes(Pick(0, 12));
    const int entries = Pick(0, 7);
    for (int i = 0; i < entries; ++i) {
      const std::string& name = m_names[Pick(0, static_cast<int>(m_names.size()) - 1)];
      image += "#1!#" + name + "\xB6" + Data();
      // About one entry in ten gets no end marker, so a search for its end may run on into later
      // entries or find nothing.
      if (Pick(0, 9) != 0) image += "!2!#" + name;
      if (Pick(0, 6) == 0) image += RandomBytes(Pick(1, 5));
    }
    if (Pick(0, 4) == 0) image += "#1!#1!#" + RandomName() + "\xB6";
    return image;
  }

  std::vector<std::string> Queries() {
    std::vector<std::string> queries = m_names;
    // Near misses of each name: one character shorter, one longer, in upper case and with the
    // terminator byte added.
    for (const std::string& name : m_names) {
      if (!name.empty()) queries.push_back(name.substr(0, name.size() - 1));
      queries.push_back(name + "L");
      queries.push_back(archivetest::PlainUpper(name));
      queries.push_back(name + "\xB6");
    }
    queries.push_back("");
    queries.push_back("\xB6");
    queries.push_back(RandomName());
    return queries;
  }

 private:
  // Both ends are included, and low must not exceed high. Callers that pass size() - 1 rely on
  // MakeNames leaving at least one name.
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

  std::string RandomBytes(int count) {
    static const char kAlphabet[] = "#1!2AB.\xB6xz";
    std::string bytes;
    // sizeof counts the closing zero of the literal, so the last usable index is sizeof - 2: ten
    // characters give a sizeof of 11 and indexes 0 to 9.
    for (int i = 0; i < count; ++i) bytes += kAlphabet[Pick(0, static_cast<int>(sizeof kAlphabet) - 2)];
    return bytes;
  }

  // Names may be empty and may hold parts of the marker texts, but not the terminator byte.
  std::string RandomName() {
    static const char kLetters[] = "ABab.#!12";
    std::string name;
    const int length = Pick(0, 5);
    for (int i = 0; i < length; ++i) name += kLetters[Pick(0, static_cast<int>(sizeof kLetters) - 2)];
    return name;
  }

  void MakeNames() {
    m_names.clear();
    const int count = Pick(1, 5);
    for (int i = 0; i < count; ++i) {
      std::string name = RandomName();
      // Often a name extends an earlier one, so prefixes are common.
      if (!m_names.empty() && Pick(0, 2) == 0) name = m_names[Pick(0, static_cast<int>(m_names.size()) - 1)] + name;
      // An extended name can pass the five characters of RandomName, and extending by an empty
      // name yields a duplicate.
      m_names.push_back(name);
    }
  }

  std::string Data() {
    std::string data = RandomBytes(Pick(0, 8));
    // Half of the draws plant marker text. The name is picked from the whole list, so it can be
    // the entry's own and end its data early.
    switch (Pick(0, 5)) {
      case 0: data += "#1!#" + m_names[Pick(0, static_cast<int>(m_names.size()) - 1)] + "\xB6"; break;
      case 1: data += "!2!#" + m_names[Pick(0, static_cast<int>(m_names.size()) - 1)]; break;
      case 2: data += "#1!#1!#"; break;
      default: break;
    }
    return data + RandomBytes(Pick(0, 4));
  }

  std::mt19937 m_random;
  std::vector<std::string> m_names;
};

TEST(EntryIndexTest, AgreesWithPlainSearchOnRandomArchives) {
  constexpr std::uint32_t kArchives = 20000;
  std::size_t compared = 0;
  std::size_t found = 0;
  for (std::uint32_t seed = 1; seed <= kArchives; ++seed) {
    RandomArchive random(seed);
    const std::string image = random.Image();
    const SimExe::EntryIndex index(image);
    for (const std::string& query : random.Queries()) {
      const auto expected = PlainLocate(image, query);
      ASSERT_EQ(IndexLocate(index, query), expected) << "seed " << seed << ", query \"" << query << "\"";
      ++compared;
      if (expected) ++found;
    }
  }
  // The generator must actually produce both outcomes in quantity.
  EXPECT_GT(found, compared / 10);
  // With 1000 comparisons, more than 100 and fewer than 900 must be hits, so neither outcome can
  // crowd out the other.
  EXPECT_LT(found, compared - compared / 10);
}

// An image large enough to be scanned on several cores, with markers laid
// across every place where its stretches could meet: each marker is counted
// once and every lookup agrees with the plain search.
TEST(EntryIndexTest, AgreesWithPlainSearchWhereScanStretchesMeet) {
  const std::size_t size = SimExe::EntryIndex::kBytesPerScanThread * 3 + 12345;
  std::string image(size, 'f');
  std::vector<std::string> names;
  int piece = 0;
  for (std::size_t n = 2; n <= 40; ++n) {
    for (std::size_t k = 1; k < n; ++k) {
      for (const std::size_t shift : {5, 2, 0}) {
        std::string name = "N";
        name += std::to_string(piece % 23);
        // Even pieces are openings and odd ones end markers. As 23 is odd, a name changes kind on
        // its next turn: piece 0 opens N0 and piece 23 closes it.
        std::string marker = piece % 2 == 0 ? "#1!#" : "!2!#";
        marker += name;
        if (piece % 2 == 0) marker += '\xB6';
        // Overwrites as many bytes as it inserts, so the image keeps its size.
        image.replace(size / n * k - shift, marker.size(), marker);
        if (piece < 23) names.push_back(name);
        ++piece;
      }
    }
  }
  // Pieces can overwrite one another, so the expected number is counted in the finished image and
  // not taken from piece.
  std::size_t markers = 0;
  for (std::size_t p = 0; p + 4 <= image.size(); ++p) {
    if (image.compare(p, 4, "#1!#") == 0 || image.compare(p, 4, "!2!#") == 0) ++markers;
  }
  const SimExe::EntryIndex index(image);
  EXPECT_EQ(index.MarkerCount(), markers);
  for (const std::string& name : names) EXPECT_EQ(IndexLocate(index, name), PlainLocate(image, name)) << name;
}

}  // namespace
