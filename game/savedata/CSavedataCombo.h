#pragma once

#include "game/savedata/CSavedataBase.h"

#include <cstdint>
#include <map>
#include <vector>

// What the player knows of a festival combo; stored as its number.
enum class ComboState : uint32_t
{
    kUnknown = 0,
    kHinted = 1,
    // Held at a shrine: discovered.
    kHeld = 2,
};

// What the player knows of each festival combo. Stored as "combo.dat".
class CSavedataCombo : public CSavedataBase
{
public:
    struct Unit
    {
        uint32_t id = 0;
        // A ComboState, as stored.
        uint32_t state = 0;
    };

    CSavedataCombo();

    void describeFields(FieldIO& io) override;
    std::string getFileName() const override { return "combo.dat"; }

    Unit* findUnit(uint32_t id);
    // A copy; a record with id 0 for an id without one.
    Unit getUnit(uint32_t id) const;
    ComboState getState(uint32_t id) const;
    void setState(uint32_t id, ComboState state);
    unsigned getDiscoveredCount() const;
    // Combos still unknown; with a rarity other than 0, only those of that rarity.
    std::vector<Unit> getUnknownComboIds(unsigned rarity) const;

private:
    std::map<uint32_t, Unit> mUnits;
};
