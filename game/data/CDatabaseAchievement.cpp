/*
 * Builds the title table from its CSV text and answers filtered queries on it. The constructor
 * starts the base loader, which splits the text and hands each data row to parseRow; the two list
 * methods then scan mRows and return copies, empty when nothing matches.
 */
#include "game/data/CDatabaseAchievement.h"

#include "game/common/Utility.h"
#include "game/data/csv/MasterCsv.h"

CDatabaseAchievement::CDatabaseAchievement()
{
    loadData();
}

const char* CDatabaseAchievement::getTextData() const
{
    return kAchievementListCsv;
}

void CDatabaseAchievement::parseRow(std::vector<std::string> cells)
{
    CAchievementData data;
    data.id = csvUInt(cells, 0);
    data.name = csvText(cells, 1);
    data.display = csvUInt(cells, 2);
    data.type = static_cast<AchievementCondition>(csvUInt(cells, 4));
    data.value = csvUInt64(cells, 5);
    data.reward = csvUInt(cells, 6);
    // Cells are split at commas, so a comma inside the description is stored as a marker and put
    // back only after the split.
    data.text = replaceAll(csvText(cells, 7), "<comma>", ",");
    mRows.push_back(data);
}

std::vector<CAchievementData> CDatabaseAchievement::getDataListByType(AchievementCondition type) const
{
    std::vector<CAchievementData> list;
    for (const CAchievementData& row : mRows)
    {
        if (row.type == type)
        {
            list.push_back(row);
        }
    }
    return list;
}

std::vector<CAchievementData> CDatabaseAchievement::getSpecialDataList() const
{
    std::vector<CAchievementData> list;
    for (const CAchievementData& row : mRows)
    {
        if (row.display > 2)
        {
            list.push_back(row);
        }
    }
    return list;
}
