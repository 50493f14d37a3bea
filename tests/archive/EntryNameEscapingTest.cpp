// Names the archive cannot hold, their escaped form, and the names a
// request may find a page under.
#include <gtest/gtest.h>

#include "archive/EntryNameEscaping.h"

namespace {

// One row checked in both directions: name must escape to stored, and stored must decode back to
// name.
struct EscapeCase {
  const char* what;
  std::string name;
  std::string stored;
};

TEST(EntryNameEscaping, EscapesOnlyWhatTheArchiveCannotHold) {
  // The byte 0xB6 decides most rows. A UTF-8 character containing it is escaped whole, so C3 B6
  // becomes %C3%B6, while D1 83 beside it stays raw. In a new row, split the literal if a hex
  // digit follows a \x escape, since the escape would swallow it.
  const EscapeCase cases[] = {
      {"a plain name stays", "chapters/one.htm", "chapters/one.htm"},
      {"non-ASCII without the terminator stays", "caf\xC3\xA9.htm", "caf\xC3\xA9.htm"},
      {"a % of a name that needs nothing stays", "100%25.htm", "100%25.htm"},
      {"o with diaeresis: the whole character", "sch\xC3\xB6n.htm", "sch%C3%B6n.htm"},
      {"zhe in a folder and a file", "\xD0\xB6\xD1\x83\xD0\xBA/\xD0\xB6.htm", "%D0%B6\xD1\x83\xD0\xBA/%D0%B6.htm"},
      {"a three-byte character", "\xE2\x80\xB6.htm", "%E2%80%B6.htm"},
      {"a lone terminator byte (an 8-bit code page)", "a\xB6.htm", "a%B6.htm"},
      {"a broken sequence: the byte alone", "\xC3\xC3\xB6.htm", "\xC3%C3%B6.htm"},
      {"blanks and control bytes at the ends", " a b.htm\t", "%20a b.htm%09"},
      // Marker text of the name's own: inside it, or completed by the
      // markers around it.
      {"an opening text inside", "a#1!#b.htm", "a%231!%23b.htm"},
      {"a closing text inside", "x!2!#y.htm", "x!2!%23y.htm"},
      {"the start of an opening text at the end", "menu#1!", "menu%231!"},
      {"the end of an opening text at the start", "1!#.htm", "1!%23.htm"},
      {"a # elsewhere stays", "c#.htm", "c#.htm"},
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(archive::EscapedEntryName(c.name), c.stored);
    // This takes the expected text, not the function's result, so it still tells something when
    // the line above fails.
    EXPECT_TRUE(archive::ArchiveCanHoldName(c.stored));
    // The author's name comes back from the stored one.
    EXPECT_EQ(archive::AuthorEntryName(c.stored), c.name);
  }
  EXPECT_FALSE(archive::ArchiveCanHoldName(""));
  EXPECT_FALSE(archive::ArchiveCanHoldName("sch\xC3\xB6n.htm"));
}

// "a%20b.htm" would decode to a name with an inner blank, which needs no escape, so it comes back
// unchanged; "%20a b.htm%09" above does decode, because its blanks stand at the ends.
TEST(EntryNameEscaping, AStoredNameThatNeedsNoEscapesStandsForItself) {
  // Decoded, these are names the archive holds as they are.
  for (const char* stored : {"a%20b.htm", "%41.htm", "a%2Fb.htm", "%C3%A9.htm", "50%.htm"})
    EXPECT_EQ(archive::AuthorEntryName(stored), stored) << stored;
}

struct CandidateCase {
  const char* what;
  std::string requested;
  // Compared as a whole vector, so order matters and an extra or repeated candidate fails.
  std::vector<std::string> candidates;
};

TEST(EntryNameEscaping, ARequestFindsAnEscapedPageEitherWay) {
  // In the escaped-again row the request itself comes first, then the form with each %25 turned
  // into %.
  const CandidateCase cases[] = {
      {"a plain name", "a.htm", {"a.htm"}},
      {"the author's name", "sch\xC3\xB6n.htm", {"sch%C3%B6n.htm"}},
      {"the stored name", "sch%C3%B6n.htm", {"sch%C3%B6n.htm"}},
      {"the stored name escaped again", "sch%25C3%25B6n.htm", {"sch%25C3%25B6n.htm", "sch%C3%B6n.htm"}},
      {"other escapes are not decoded", "a%2Fb.htm", {"a%2Fb.htm"}},
      {"a leading blank", " a.htm", {"%20a.htm"}},
      {"nothing for an empty name", "", {}},
  };
  for (const CandidateCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(archive::StoredNameCandidates(c.requested), c.candidates);
  }
}

}  // namespace
