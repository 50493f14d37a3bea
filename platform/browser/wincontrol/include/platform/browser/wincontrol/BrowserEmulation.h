#pragma once

#include <string>

namespace platform::browser::wincontrol {

// The document mode value of the system's per-program switch for the
// control: the newest engine, pages that ask for a mode of their own
// (a doctype, an X-UA-Compatible header or meta element) keep theirs.
inline constexpr unsigned long kNewestDocumentMode = 11000;

// The key, under HKEY_CURRENT_USER, of the switch whose value names are
// program file names.
inline constexpr wchar_t kBrowserEmulationKey[] =
    L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";

// Writes the switch for programFileName ("mybook.exe") for the current
// user. The control reads it when it is first made in a process, so it is
// written before that. False when the key cannot be written.
bool WriteBrowserEmulation(const std::wstring& programFileName);

// The file name of this process's program, without its folder.
std::wstring ProgramFileName();

}  // namespace platform::browser::wincontrol
