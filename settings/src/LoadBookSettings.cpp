#include "archive/EntryNames.h"
#include "archive/SimExe.h"
#include "settings/BookSettings.h"

namespace settings {

TBookSettings LoadBookSettings() { return ParseBookSettings(SimExe::GetEntry(SimExe::kSettingsEntry)); }

}  // namespace settings
