#pragma once

#include <string>

// Folder mode's folders carry their reader's mark while it runs: a marker
// file inside the folder that the reader holds (a lock on Linux, a handle
// shared with nobody on Windows). A reader that was killed cannot remove its
// folder, but the hold goes with the process, so the next folder-mode start
// knows the folder for a leftover and removes it.
namespace SimExe {

// The marker's name. Its lower-case letters keep it apart from every page:
// the extraction writes only entries stored in capitals.
constexpr const char* kFolderMarkName = ".quillbook-owner";

// Puts the mark into a folder this process has just made, and holds it
// until RemoveFolderMark or the end of the process. The marker appears
// under its name only once it is held, so no other start can take the
// folder for a leftover meanwhile. Answers false when the mark cannot be
// made; the folder then stays unmarked, which no other start ever touches.
bool MarkFolderAsOurs(const std::string& folder);

// Removes the mark this process holds on folder, while still holding it,
// so that nobody takes the folder for a leftover in between. Answers false
// when this process holds no mark there.
bool RemoveFolderMark(const std::string& folder);

// Leaves a mark nobody holds in folder, which makes it a leftover for the
// next folder-mode start: for a folder that could not be removed.
void LeaveFolderMark(const std::string& folder);

// Removes the leftovers in the temporary folder tempPath: the folders named
// TMP<number>-<number> that belong to this user, carry the mark, and whose
// mark nobody holds. Folders without the mark, of other users, still held,
// and anything that is not a real folder are never touched. Answers how
// many were removed; nothing here raises.
int RemoveStaleFolders(const std::string& tempPath);

}  // namespace SimExe
