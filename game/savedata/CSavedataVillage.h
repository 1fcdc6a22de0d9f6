#pragma once

#include "game/data/CVillageData.h"
#include "game/savedata/CSavedataBase.h"

#include <cstdint>
#include <map>
#include <vector>

// Per village: revival level, offered item and its timer, the quest timer and the new mark. Stored as
// "village.dat".
class CSavedataVillage : public CSavedataBase
{
public:
    // The start village holding the temple; the revived tests leave it out.
    static constexpr uint32_t kStartVillageId = 67;
    // The longest wait for a village's next quest: a town at its top level once the greeting upgrade has
    // reached level 2.
    static constexpr uint32_t kLongestEventTime = 57600;

    struct Unit
    {
        uint32_t id = 0;
        uint32_t level = 0;
        uint32_t item = 0;
        uint32_t eventtime = 0;
        uint32_t itemtime = 0;
        bool isNew = false;

        bool isRevived() const { return level != 0; }
    };

    CSavedataVillage();

    void describeFields(FieldIO& io) override;
    std::string getFileName() const override { return "village.dat"; }

    Unit* findUnit(uint32_t id);
    std::vector<Unit> getUnits() const;
    std::vector<Unit> getRevivedUnits() const;
    bool isRevived(uint32_t id) const;
    uint32_t getLevel(uint32_t id) const;
    // Limited by the village's maximum level.
    void setLevel(uint32_t id, uint32_t level);
    void addLevel(uint32_t id, uint32_t n);
    uint32_t getItem(uint32_t id) const;
    void setItem(uint32_t id, uint32_t item);
    uint32_t getEventTime(uint32_t id) const;
    void setEventTime(uint32_t id, uint32_t seconds);
    void subEventTime(uint32_t id, uint32_t seconds);
    void setItemTime(uint32_t id, uint32_t seconds);
    void subItemTime(uint32_t id, uint32_t seconds);
    bool isNew(uint32_t id) const;
    void setNew(uint32_t id, bool value);
    bool hasRevivedVillage() const;
    bool hasRevivedTown() const;
    bool hasNewTown() const;

    // The village's top level, from its master record.
    static uint32_t getMaxLevel(uint32_t id);
    // The longest time a village offers an item: the largest visiting interval of the village table.
    static uint32_t getLongestItemTime();
    // How many of its items a village offers at a level: none in ruins nor at the start village, one for a
    // small village, one per level up to three for a town.
    static uint32_t getItemCount(uint32_t id, uint32_t level);

private:
    Unit get(uint32_t id) const;
    bool hasRevivedOfType(VillageKind type) const;

    std::map<uint32_t, Unit> mUnits;
};
