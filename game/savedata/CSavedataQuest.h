#pragma once

#include "game/savedata/CSavedataBase.h"

#include <cstdint>
#include <map>
#include <vector>

// Which villagers' quests have been answered correctly. Stored as "quest.dat".
class CSavedataQuest : public CSavedataBase
{
public:
    struct Unit
    {
        uint32_t id = 0;
        bool cleared = false;
    };

    // One record per row of the master table.
    CSavedataQuest();

    void describeFields(FieldIO& io) override;
    std::string getFileName() const override { return "quest.dat"; }

    // The stored record, or null for an id without one.
    Unit* findUnit(uint32_t id);

    bool isCleared(uint32_t id) const;
    void setCleared(uint32_t id, bool value);

private:
    std::map<uint32_t, Unit> mUnits;
};
