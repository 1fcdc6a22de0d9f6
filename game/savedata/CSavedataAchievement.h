#pragma once

#include "game/savedata/CSavedataBase.h"

#include <cstdint>
#include <map>
#include <vector>

// Which titles have been earned. Stored as "achievement.dat".
class CSavedataAchievement : public CSavedataBase
{
public:
    struct Unit
    {
        uint32_t id = 0;
        bool cleared = false;
    };

    // One record per row of the master table.
    CSavedataAchievement();

    void describeFields(FieldIO& io) override;
    std::string getFileName() const override { return "achievement.dat"; }

    // The stored record, or null for an id without one.
    Unit* findUnit(uint32_t id);
    std::vector<Unit> getUnits() const;
    std::vector<Unit> getClearedUnits() const;
    std::vector<Unit> getUnclearedUnits() const;
    unsigned getCount() const { return static_cast<unsigned>(mUnits.size()); }
    unsigned getClearedCount() const;

    bool isCleared(uint32_t id) const;
    void setCleared(uint32_t id, bool value);

private:
    std::map<uint32_t, Unit> mUnits;
};
