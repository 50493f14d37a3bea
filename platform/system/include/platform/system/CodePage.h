#pragma once

#include <string>

#include "platform/system/Text.h"

namespace platform::system {

// The system code page of 8-bit text: the locale's character set, except
// that the plain ASCII set of the C and POSIX locales is taken as UTF-8 (file
// names and text on the system are UTF-8 whatever the program's locale).
// A name such as "UTF-8" or "ISO-8859-15".
std::string SystemCodePage();

// 8-bit text in the system code page to UTF-16. A byte sequence that is not
// valid in the code page becomes U+FFFD, one for each maximal invalid part.
WideString AnsiToWide(const AnsiString& text);

// UTF-16 to 8-bit text in the system code page. A character the code page
// cannot hold becomes "?". A lone surrogate becomes U+FFFD where the code
// page can hold it (UTF-8: the bytes EF BF BD), otherwise "?".
AnsiString WideToAnsi(const WideString& text);

// The same conversions for a named code page (an iconv name). Raise
// Exception ("Unknown code page %s") for a name the system does not know.
WideString CodePageToWide(const AnsiString& text, const std::string& codePage);
AnsiString WideToCodePage(const WideString& text, const std::string& codePage);

// A path as wide text and back. Windows: paths are UTF-8 text (Paths.h), so
// these are UTF-8 and UTF-16. Linux: a name's bytes read in the system code
// page, as all 8-bit text is, so that a path survives AnsiToWide and
// WideToAnsi unchanged whatever its bytes.
WideString PathToWide(const std::string& path);
std::string WideToPath(const WideString& text);

// 8-bit text in the system code page (an archive entry's name) as path
// text: the same bytes on Linux, UTF-8 on Windows.
std::string AnsiToPath(const AnsiString& name);

}  // namespace platform::system
