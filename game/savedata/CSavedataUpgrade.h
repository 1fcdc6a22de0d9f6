#pragma once

#include "game/data/AbilityKind.h"
#include "game/savedata/CSavedataBase.h"

#include <cstdint>
#include <map>
#include <vector>

// Which ability upgrades have been bought and which still carry the new mark. Stored as "upgrade.dat".
class CSavedataUpgrade : public CSavedataBase
{
public:
    struct Unit
    {
        uint32_t id = 0;
        bool visible = false;
        bool isNew = true;
    };

    CSavedataUpgrade();

    void describeFields(FieldIO& io) override;
    std::string getFileName() const override { return "upgrade.dat"; }

    Unit* findUnit(uint32_t id);
    std::vector<Unit> getLockedIds() const;
    std::vector<Unit> getUnlockedIds() const;
    bool isVisible(uint32_t id) const;
    void setVisible(uint32_t id, bool value);
    bool isNew(uint32_t id) const;
    void setNew(uint32_t id, bool value);
    // Every upgrade bought (true for an empty table).
    bool isAllVisible() const;
    // The highest level bought among the upgrades of a kind; 0 when none is.
    unsigned getLevel(AbilityKind kind) const;

private:
    std::vector<Unit> collect(bool visible) const;

    std::map<uint32_t, Unit> mUnits;
};
