#pragma once

#include "game/data/CDatabaseBase.h"
#include "game/data/CPowerSpotData.h"

#include <string>
#include <vector>

// The 14 ruins.
class CDatabasePowerSpot : public CDatabaseBase<CPowerSpotData>
{
public:
    CDatabasePowerSpot();

    const char* getFileName() const override { return "spot_list.csv"; }
    const char* getTextData() const override;
    void parseRow(std::vector<std::string> cells) override;

    // The ruins that hold an ability kind, in table order.
    std::vector<CPowerSpotData> getDataListByAbility(AbilityKind ability) const;
    // Whether some ruin holds the kind (its levels then wait for revived ruins).
    bool hasAbility(AbilityKind ability) const;
};
