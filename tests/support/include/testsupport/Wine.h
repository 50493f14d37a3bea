#pragma once

namespace testsupport {

// True when a Windows test program runs under Wine rather than Windows.
// Where Wine is known to differ from Windows, a test skips with the reason
// instead of claiming a result for either; false on Linux.
bool RunningUnderWine();

}  // namespace testsupport
