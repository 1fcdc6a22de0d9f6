#pragma once

#include "game/data/AbilityKind.h"
#include "game/savedata/CSavedataBase.h"

#include <cstdint>
#include <map>
#include <vector>

// Which power spots (ruins) have been revived. Stored as "spot.dat".
class CSavedataPowerSpot : public CSavedataBase
{
public:
    struct Unit
    {
        uint32_t id = 0;
        bool enabled = false;
    };

    // One record per row of the master table.
    CSavedataPowerSpot();

    void describeFields(FieldIO& io) override;
    std::string getFileName() const override { return "spot.dat"; }

    // The stored record, or null for an id without one.
    Unit* findUnit(uint32_t id);
    std::vector<Unit> getEnabledUnits() const;
    // Revived spots among the power-spot rows of that ability.
    unsigned getEnabledCountByAbility(AbilityKind ability) const;

    bool isEnabled(uint32_t id) const;
    void setEnabled(uint32_t id, bool value);

private:
    std::map<uint32_t, Unit> mUnits;
};
