#pragma once

#include "game/data/CDatabaseBase.h"
#include "game/data/CVillageData.h"

#include <string>
#include <vector>

// The 67 settlements: towns 1 to 30, small villages 31 to 67.
class CDatabaseVillage : public CDatabaseBase<CVillageData>
{
public:
    CDatabaseVillage();

    const char* getFileName() const override { return "village_list.csv"; }
    const char* getTextData() const override;
    void parseRow(std::vector<std::string> cells) override;

    // The towns in table order.
    std::vector<CVillageData> getTownDataList() const;
};
