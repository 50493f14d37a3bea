/*
 * Reads the settings entry from the program's archive and parses it.
 */
#include "archive/SimExe.h"
#include "settings/BookSettings.h"

namespace settings {

TBookSettings LoadBookSettings() { return ParseBookSettings(SimExe::GetEntry(kSettingsEntryName)); }

}  // namespace settings
