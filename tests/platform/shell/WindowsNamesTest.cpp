// Every public header of the system and shell layers, seen after
// <windows.h> and <shellapi.h>: none of our names may be one the system
// turns into a macro, or this file would not compile.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include "platform/shell/CommandLine.h"
#include "platform/shell/FileOperation.h"
#include "platform/shell/ShellExecute.h"
#include "platform/system/CodePage.h"
#include "platform/system/Exception.h"
#include "platform/system/FileBytes.h"
#include "platform/system/FileImage.h"
#include "platform/system/Files.h"
#include "platform/system/Folders.h"
#include "platform/system/FreeMemory.h"
#include "platform/system/HeldFile.h"
#include "platform/system/MemoryStream.h"
#include "platform/system/ModuleImage.h"
#include "platform/system/Paths.h"
#include "platform/system/ProgramFile.h"
#include "platform/system/Text.h"
#include "platform/system/TickCount.h"
#include "platform/system/TimeOfDay.h"

TEST(WindowsNames, OursAndTheSystemsStandSideBySide) {
  namespace shell = platform::shell;
  EXPECT_EQ(shell::kFoDelete, static_cast<std::uint32_t>(FO_DELETE));
  EXPECT_EQ(shell::kFofNoConfirmation, FOF_NOCONFIRMATION);
  EXPECT_EQ(shell::kSwShow, SW_SHOW);
  EXPECT_EQ(shell::kSeErrFnf, SE_ERR_FNF);
  EXPECT_EQ(shell::kErrorInvalidParameter, ERROR_INVALID_PARAMETER);
  // Both tick counters are there, ours in its namespace.
  const std::uint32_t ours = platform::system::GetTickCount();
  const DWORD theirs = ::GetTickCount();
  EXPECT_LT(static_cast<std::uint32_t>(theirs - ours), 1000u);
}
