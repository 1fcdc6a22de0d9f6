#pragma once

#include "game/savedata/CSavedataBase.h"

#include <cstdint>
#include <map>
#include <vector>

// Per item: how many are held, ever obtained and handed over, whether its bonus was taken and whether it
// carries the new mark. Stored as "item.dat".
class CSavedataItem : public CSavedataBase
{
public:
    static constexpr uint32_t kMaxStock = 999;
    static constexpr uint32_t kMaxCount = 99999999;

    struct Unit
    {
        uint32_t id = 0;
        uint32_t stock = 0;
        uint32_t get = 0;
        uint32_t sell = 0;
        bool bonus = false;
        bool isNew = false;

        bool isGet() const { return get != 0; }
        bool isBonus() const { return bonus; }
    };

    CSavedataItem();

    void describeFields(FieldIO& io) override;
    std::string getFileName() const override { return "item.dat"; }

    Unit* findUnit(uint32_t id);
    Unit getUnit(uint32_t id) const;
    std::vector<Unit> getObtainedUnits() const;
    std::vector<Unit> getNonBonusUnits() const;
    uint32_t getStock(uint32_t id) const;
    void setStock(uint32_t id, uint32_t n);
    void addStock(uint32_t id, uint32_t n);
    void subStock(uint32_t id, uint32_t n);
    uint32_t getGet(uint32_t id) const;
    void addGet(uint32_t id, uint32_t n);
    void addSell(uint32_t id, uint32_t n);
    bool isGet(uint32_t id) const;
    bool isBonus(uint32_t id) const;
    void setBonus(uint32_t id, bool value);
    bool isNew(uint32_t id) const;
    void setNew(uint32_t id, bool value);
    bool hasNew() const;
    // Percent of the items ever obtained, truncated; 0 for an empty table.
    unsigned getCompletionRate() const;

private:
    std::map<uint32_t, Unit> mUnits;
};
