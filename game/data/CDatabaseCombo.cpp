/*
 * Loads the festival table and picks the best festival for a set of offered items. The constructor
 * runs the base loader, which calls parseRow for each data row; findComboData then compares the
 * offering with each row's items and falls back on the nameless record when nothing fits.
 */
#include "game/data/CDatabaseCombo.h"

#include "game/data/csv/MasterCsv.h"

#include <algorithm>

namespace
{

const size_t kItemCellCount = 18;
const size_t kFirstItemCell = 7;

} // namespace

CDatabaseCombo::CDatabaseCombo()
{
    loadData();
}

const char* CDatabaseCombo::getTextData() const
{
    return kComboListCsv;
}

void CDatabaseCombo::parseRow(std::vector<std::string> cells)
{
    CComboData data;
    data.id = csvUInt(cells, 0);
    data.no = csvUInt(cells, 1);
    data.rarity = csvUInt(cells, 2);
    data.name = csvText(cells, 3);
    data.rate = csvFloat(cells, 4);
    data.baseTime = csvUInt(cells, 5);
    // Item ids sit after each item-name cell; the first 0 (or empty) ends the list.
    for (size_t k = 0; k < kItemCellCount; ++k)
    {
        // The 18 steps read cells 7, 9, 11 and so on up to 41 (7 + 2 * 17).
        const unsigned item = csvUInt(cells, kFirstItemCell + 2 * k);
        if (item == 0)
        {
            break;
        }
        data.items.push_back(item);
    }
    mRows.push_back(data);
}

CComboData CDatabaseCombo::getNamelessComboData()
{
    CComboData nameless;
    nameless.name = "无名祭典";
    nameless.rate = 1.2f;
    nameless.baseTime = 600;
    return nameless;
}

CComboData CDatabaseCombo::findComboData(std::vector<unsigned> itemIds) const
{
    // Must come first: the matching loop reads itemIds[0] before it tests the count.
    if (itemIds.empty())
    {
        return getNamelessComboData();
    }
    std::sort(itemIds.begin(), itemIds.end());
    const size_t n = itemIds.size();

    std::vector<const CComboData*> candidates;
    std::vector<unsigned> sorted;
    for (const CComboData& row : mRows)
    {
        // Both lists are sorted, so one pass suffices and i counts the offered ids matched so far.
        // Offering {3, 5, 5} against items {3, 5, 7} ends at i = 2 and fails; against {3, 5, 5, 9}
        // i reaches 3 and the row qualifies.
        sorted = row.items;
        std::sort(sorted.begin(), sorted.end());
        size_t i = 0;
        for (unsigned item : sorted)
        {
            if (item == itemIds[i])
            {
                // Leaving at n keeps itemIds[i] from being read past its end.
                if (++i == n)
                {
                    break;
                }
            }
        }
        if (i == n)
        {
            candidates.push_back(&row);
        }
    }
    if (candidates.empty())
    {
        return getNamelessComboData();
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const CComboData* a, const CComboData* b)
                     {
                         if (a->rarity != b->rarity)
                         {
                             return a->rarity > b->rarity;
                         }
                         return a->no < b->no;
                     });
    return *candidates.front();
}
