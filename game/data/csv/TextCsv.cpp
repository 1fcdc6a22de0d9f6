// The text table.
#include "game/data/csv/MasterCsv.h"

// clang-format off
const char* const kTextListCsv =
    "text_list,,<EOL>"
    ",,<EOL>"
    "ID,キー,テキスト<EOL>"
    "1,test,test<EOL>";
// clang-format on
