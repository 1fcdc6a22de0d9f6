#pragma once

#include "game/data/CDatabaseBase.h"
#include "game/data/CItemData.h"

#include <map>
#include <string>
#include <vector>

// The 90 items, 18 per category in groups of three.
class CDatabaseItem : public CDatabaseBase<CItemData>
{
public:
    CDatabaseItem();

    const char* getFileName() const override { return "item_list.csv"; }
    const char* getTextData() const override;
    void clear(unsigned count) override;
    void parseRow(std::vector<std::string> cells) override;

    // The items of a category in table order.
    std::vector<CItemData> getDataListByCategory(CItemData::Category category) const;
    // The category's name as its first item gives it; empty for a category without items.
    std::string getCategoryName(CItemData::Category category) const;

private:
    std::map<CItemData::Category, std::string> mCategoryNames;
};
