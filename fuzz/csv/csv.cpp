// Feeds arbitrary text to the CSV splitter, to the table reader and to every table's row parser.
#include "game/data/CDatabaseAchievement.h"
#include "game/data/CDatabaseBase.h"
#include "game/data/CDatabaseCombo.h"
#include "game/data/CDatabaseItem.h"
#include "game/data/CDatabaseMapCharacter.h"
#include "game/data/CDatabasePowerSpot.h"
#include "game/data/CDatabaseQuest.h"
#include "game/data/CDatabaseRummyMission.h"
#include "game/data/CDatabaseText.h"
#include "game/data/CDatabaseUpgrade.h"
#include "game/data/CDatabaseVillage.h"
#include "game/data/CsvUtility.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

template <class Table> void readWith(const std::string& text)
{
    static Table table; // loaded once with its own text; each input replaces its rows
    table.loadText(text);
    for (unsigned i = 0; i <= table.getCount(); ++i)
    {
        table.getData(table.getDataAt(i).id);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    // The first byte picks the reader, the rest is the text.
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 11)
    {
    case 0:
        splitCSV(text, "<EOL>");
        break;
    case 1:
        readWith<CDatabaseItem>(text);
        break;
    case 2:
    {
        static CDatabaseCombo combos;
        combos.loadText(text);
        combos.findComboData({1, 2, 3});
        combos.findComboData({0});
        combos.getData(combos.getDataAt(0).id);
        break;
    }
    case 3:
        readWith<CDatabaseUpgrade>(text);
        break;
    case 4:
        readWith<CDatabaseAchievement>(text);
        break;
    case 5:
        readWith<CDatabaseVillage>(text);
        break;
    case 6:
        readWith<CDatabasePowerSpot>(text);
        break;
    case 7:
        readWith<CDatabaseQuest>(text);
        break;
    case 8:
        readWith<CDatabaseMapCharacter>(text);
        break;
    case 9:
        readWith<CDatabaseRummyMission>(text);
        break;
    default:
        readWith<CDatabaseText>(text);
        break;
    }
    return 0;
}
