// The game's own CSV texts: a stray "," in a text would shift every later cell of its row.
#include "game/data/CDatabaseAchievement.h"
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

#include <gtest/gtest.h>

#include <string>

namespace
{

// Splits a table's raw text again, independently of its loader, and compares the shape with the
// expected number of cells and with the loaded row count. Table must be default constructible.
template <class Table> void expectWellFormed(const char* name, size_t cells)
{
    SCOPED_TRACE(name);
    Table table;
    const std::string text = table.getText();
    // Without this check, size() - 5 would wrap around on a shorter text and substr would throw.
    ASSERT_GE(text.size(), 5u);
    EXPECT_EQ(text.substr(text.size() - 5), "<EOL>");
    const auto rows = splitCSV(text, "<EOL>");
    // Three header rows, at least one data row and the empty piece after the last <EOL> make five.
    ASSERT_GE(rows.size(), 5u);
    EXPECT_EQ(rows[0][0], std::string(table.getFileName()).substr(0, rows[0][0].size()));
    EXPECT_EQ(rows[0][0] + ".csv", table.getFileName());
    // Stops before the last piece, which is empty and has one cell. The header rows are included,
    // so they need their full set of commas too.
    for (size_t i = 0; i + 1 < rows.size(); ++i)
    {
        EXPECT_EQ(rows[i].size(), cells) << "row " << i;
        for (const std::string& cell : rows[i])
        {
            EXPECT_EQ(cell.find('\n'), std::string::npos) << "row " << i;
        }
    }
    // The 4 stands for the three header rows and the empty last piece: 94 pieces mean 90 data
    // rows.
    EXPECT_EQ(rows.size() - 4, table.getCount());
}

TEST(CsvContent, EveryRowHasTheCellsOfItsHeadings)
{
    // An ASSERT inside the helper leaves only that call, so the remaining tables are still
    // checked.
    expectWellFormed<CDatabaseItem>("item", 15);
    expectWellFormed<CDatabaseCombo>("combo", 46);
    expectWellFormed<CDatabaseUpgrade>("upgrade", 12);
    expectWellFormed<CDatabasePowerSpot>("spot", 5);
    expectWellFormed<CDatabaseAchievement>("achievement", 11);
    expectWellFormed<CDatabaseVillage>("village", 23);
    expectWellFormed<CDatabaseQuest>("quest", 10);
    expectWellFormed<CDatabaseMapCharacter>("map character", 19);
    expectWellFormed<CDatabaseRummyMission>("rummy", 11);
    expectWellFormed<CDatabaseText>("text", 3);
}

} // namespace
