#pragma once

#include <functional>
#include <string>

#include "platform/system/Text.h"

// Folder mode: the page entries written into a fresh temporary folder for the
// browser to open as local files, and the shell operations around it.
namespace SimExe {

// Names and creates the temporary folder, writes every page entry into it
// and sets folderPath to the folder's path with "/" separators and a
// closing "/". folderPath is written from the moment the folder is named,
// so a caller that sees an error can still remove the partly filled folder.
// While the entries are written, the calling thread runs processMessages
// (when given) every few milliseconds, so that the window layer goes on with
// its own work meanwhile.
void ExtractPages(platform::system::WideString& folderPath, const std::function<void()>& processMessages = {});

// Begins ExtractPages ahead of the caller that will ask for it: the folder is
// named and made now and the entries are written on other threads while the
// program goes on; ExtractPages then takes the extraction over as it stands
// (the same folder, and the same errors, raised there) instead of starting
// one. A second call before ExtractPages does nothing.
void BeginExtractPages();

// Ends an extraction begun ahead that ExtractPages never took over: its
// writes stop and its folder is removed. Does nothing otherwise.
void AbandonBegunExtraction();

// Creates, under folder (which ends with a separator), every sub-folder
// the entry name's path part needs, outermost first.
void MakeEntryFolders(const std::string& name, const std::string& folder);

// Writes the entry's content to path; an empty entry writes nothing.
void ExtractEntry(const std::string& name, const std::string& path);

// Writes bytes to path (created or replaced) after setting the working
// folder to the program's folder; empty bytes do nothing at all.
// Raises EFCreateError ("Cannot create file %s").
void SaveStringToFile(const std::string& bytes, const std::string& path);

// One shell file operation on the folder source. True when the shell
// reports success; every error answers false.
bool ShellFileOp(const std::string& verb, bool renameOnCollision, bool noConfirmation, bool silent,
                 bool simpleProgress, const std::string& source, const std::string& target);

// Deletes the folder and everything in it, without asking.
bool DeleteFolder(const std::string& folder);

// The shell's "open" on target (a web address, a document, a program);
// an empty target does nothing.
void OpenDocument(const std::string& target);

}  // namespace SimExe
