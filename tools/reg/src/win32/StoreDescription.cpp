/*
 * Tells usage readers that HKCR here means only their own classes.
 */
#include "../StoreDescription.h"

namespace regtool {

const char* const kStoreDescription =
    "The store is the registry; HKCR\n"
    "is the current user's part of it, HKEY_CURRENT_USER\\Software\\Classes.\n";

}  // namespace regtool
