/*
 * Tells usage readers which SQLite file is used, environment override first.
 */
#include "../StoreDescription.h"

namespace regtool {

const char* const kStoreDescription =
    "The store is $QUILLBOOK_REGISTRY, else\n"
    "${XDG_CONFIG_HOME:-~/.config}/quillbook/registry.sqlite3.\n";

}  // namespace regtool
