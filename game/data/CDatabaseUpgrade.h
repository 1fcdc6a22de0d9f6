#pragma once

#include "game/data/CDatabaseBase.h"
#include "game/data/CUpgradeData.h"

#include <string>
#include <vector>

// The 67 ability levels of 22 kinds.
class CDatabaseUpgrade : public CDatabaseBase<CUpgradeData>
{
public:
    CDatabaseUpgrade();

    const char* getFileName() const override { return "upgrade_list.csv"; }
    const char* getTextData() const override;
    void parseRow(std::vector<std::string> cells) override;

    // The levels of one kind in table order.
    std::vector<CUpgradeData> getDataListByKind(AbilityKind kind) const;
};
