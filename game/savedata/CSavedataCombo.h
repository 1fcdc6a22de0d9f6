#pragma once

#include "game/savedata/CSavedataBase.h"

#include <cstdint>
#include <map>
#include <vector>

// What the player knows of each festival combo: 0 not found, 1 hinted, 2 discovered. Stored as "combo.dat".
class CSavedataCombo : public CSavedataBase
{
public:
    struct Unit
    {
        uint32_t id = 0;
        uint32_t state = 0;
    };

    CSavedataCombo();

    void describeFields(FieldIO& io) override;
    std::string getFileName() const override { return "combo.dat"; }

    Unit* findUnit(uint32_t id);
    // A copy; a record with id 0 for an id without one.
    Unit getUnit(uint32_t id) const;
    uint32_t getState(uint32_t id) const;
    void setState(uint32_t id, uint32_t state);
    unsigned getDiscoveredCount() const;
    // Combos still in state 0; with a rarity other than 0, only those of that rarity.
    std::vector<Unit> getUnknownComboIds(unsigned rarity) const;

private:
    std::map<uint32_t, Unit> mUnits;
};
