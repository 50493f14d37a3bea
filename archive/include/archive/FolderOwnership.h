#pragma once

#include <string>

// Folder mode's folders carry their reader's mark while it runs: an advisory
// lock held on a marker file inside the folder. A reader that was killed
// cannot remove its folder, but the lock goes with the process, so the next
// folder-mode start knows the folder for a leftover and removes it.
namespace SimExe {

// The marker's name. Its lower-case letters keep it apart from every page:
// the extraction writes only entries stored in capitals.
constexpr const char* kFolderMarkName = ".quillbook-owner";

// Puts the mark into a folder this process has just made, and holds its
// lock until ReleaseFolderMark or the end of the process. The marker appears
// under its name only once it is locked, so no other start can take the
// folder for a leftover meanwhile. Answers false when the mark cannot be
// made; the folder then stays unmarked, which no other start ever touches.
bool MarkFolderAsOurs(const std::string& folder);

// Lets go of the mark held on folder, if this process holds one there.
void ReleaseFolderMark(const std::string& folder);

// Removes the leftovers in the temporary folder tempPath: the folders named
// TMP<number>-<number> that belong to this user, carry the mark, and whose
// lock nobody holds. Folders without the mark, of other users, still locked,
// and anything that is not a real folder are never touched. Answers how
// many were removed; nothing here raises.
int RemoveStaleFolders(const std::string& tempPath);

}  // namespace SimExe
