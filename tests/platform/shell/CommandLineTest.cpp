#include <gtest/gtest.h>

#include "platform/shell/CommandLine.h"

using platform::shell::SplitCommandLine;
using Args = std::vector<std::string>;

TEST(CommandLine, SplitsLikeTheProgramsOfThePlatform) {
  struct Case {
    const char* parameters;
    Args expected;
  };
  const Case cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"deltemp", {"deltemp"}},
      {"  a   b\tc  ", {"a", "b", "c"}},
      {R"("C:/My Books/book one.exe")", {"C:/My Books/book one.exe"}},
      {R"(a"b c"d e)", {"ab cd", "e"}},             // quotes join parts of one argument
      {R"("" x)", {"", "x"}},                       // an empty quoted argument is kept
      {R"("unclosed quote  runs)", {"unclosed quote  runs"}},
      {R"(a\b\\c)", {R"(a\b\\c)"}},                 // backslashes alone are literal
      {R"(a\"b)", {R"(a"b)"}},                      // odd count: a literal quote
      {R"(a\\"b c")", {R"(a\b c)"}},                // even count: halved, quote keeps its meaning
      {R"(a\\\"b)", {R"(a\"b)"}},
      {R"("say ""hi""")", {R"(say "hi")"}},         // "" inside quotes is one quote
      {R"(; rm -rf /)", {";", "rm", "-rf", "/"}},   // no command interpreter: just words
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.parameters), c.expected) << c.parameters;
}
