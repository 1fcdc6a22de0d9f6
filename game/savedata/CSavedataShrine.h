#pragma once

#include "game/savedata/CSavedataBase.h"

#include <cstdint>
#include <map>
#include <vector>

// The four shrines: revived or not, and the festival running at each. Stored as "shrine.dat".
class CSavedataShrine : public CSavedataBase
{
public:
    static constexpr uint32_t kShrineCount = 4;
    static constexpr float kMaxTime = 86400.0f;
    // The lowest rate a festival runs at (setRate keeps it); a shrine without a festival holds 0.
    static constexpr float kLowestRate = 1.0f;

    struct Unit
    {
        uint32_t id = 0;
        float time = 0.0f;
        uint32_t items[3] = {0, 0, 0};
        float rate = 0.0f;
        bool enabled = false;
    };

    CSavedataShrine();

    // The highest festival rate: the largest of the festival table's and the nameless festival's.
    static float getLargestRate();

    void describeFields(FieldIO& io) override;
    std::string getFileName() const override { return "shrine.dat"; }

    Unit* findUnit(uint32_t id);
    std::vector<Unit> getUnits() const;
    std::vector<Unit> getEnabledUnits() const;
    float getTime(uint32_t id) const;
    void setTime(uint32_t id, float seconds);
    void subTime(uint32_t id, float seconds);
    // Index 0 to 2; any other index reads 0 and stores nothing.
    uint32_t getItem(uint32_t id, unsigned index) const;
    void setItem(uint32_t id, unsigned index, uint32_t itemId);
    float getRate(uint32_t id) const;
    // Stores at least 1.0.
    void setRate(uint32_t id, float rate);
    bool isEnabled(uint32_t id) const;
    void setEnabled(uint32_t id, bool value);
    // Sum of the rates, at least 1.0.
    float getTotalRate() const;
    // Ends the festival: time, items and rate 0; the shrine stays revived.
    void clearFestival(uint32_t id);
    bool hasEnabledShrine() const;

private:
    Unit get(uint32_t id) const;

    std::map<uint32_t, Unit> mUnits;
};
