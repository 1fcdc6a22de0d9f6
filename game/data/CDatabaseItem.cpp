/*
 * Loads the item table and keeps a category-to-name map beside the base's rows and index. The
 * constructor runs the base loader, which clears the table and then calls parseRow per data row,
 * filling rows and names; queries by category scan the rows, while names come from the map.
 */
#include "game/data/CDatabaseItem.h"

#include "game/data/csv/MasterCsv.h"

CDatabaseItem::CDatabaseItem()
{
    loadData();
}

const char* CDatabaseItem::getTextData() const
{
    return kItemListCsv;
}

void CDatabaseItem::clear(unsigned count)
{
    CDatabaseBase<CItemData>::clear(count);
    // Needed on a reload: emplace keeps an existing entry, so names of the old text would outlive
    // its rows.
    mCategoryNames.clear();
}

void CDatabaseItem::parseRow(std::vector<std::string> cells)
{
    CItemData data;
    data.id = csvUInt(cells, 0);
    data.no = csvUInt(cells, 1);
    data.name = csvText(cells, 2);
    data.categoryName = csvText(cells, 3);
    data.category = static_cast<CItemData::Category>(csvUInt(cells, 4));
    data.group = csvUInt(cells, 6);
    data.norma = csvUInt(cells, 7);
    data.bonus = csvUInt(cells, 8);
    data.text = csvTextWithBreaks(cells, 9);
    data.rank = csvUInt(cells, 10);
    mRows.push_back(data);
    // The first row of a category names it.
    mCategoryNames.emplace(data.category, data.categoryName);
}

std::vector<CItemData> CDatabaseItem::getDataListByCategory(CItemData::Category category) const
{
    std::vector<CItemData> list;
    for (const CItemData& row : mRows)
    {
        if (row.category == category)
        {
            list.push_back(row);
        }
    }
    return list;
}

std::string CDatabaseItem::getCategoryName(CItemData::Category category) const
{
    const auto found = mCategoryNames.find(category);
    return found != mCategoryNames.end() ? found->second : std::string();
}
