#pragma once

#include "game/savedata/CSavedataBase.h"
#include "game/savedata/SavedataScalar.h"

#include <cstdint>
#include <vector>

// The home temple: the offering table's item slots, the guide's search priority and the fever values.
// Stored as "temple.dat".
class CSavedataTemple : public CSavedataBase
{
public:
    // As many slots as the largest table holds.
    // The guide's collection priorities: 0 anything, 1 to 5 one item category.
    static constexpr uint32_t kPriorityCount = 6;

    CSavedataTemple();

    void describeFields(FieldIO& io) override;
    std::string getFileName() const override { return "temple.dat"; }

    QX_SAVEDATA_GETSET(Priority, mPriority, uint32_t, std::numeric_limits<uint32_t>::max())
    QX_SAVEDATA_SCALAR(FeverCharge, mFeverCharge, float, 86400.0f)
    QX_SAVEDATA_SCALAR(FeverTime, mFeverTime, float, 60.0f)

    // Into the first empty slot; nothing when all are taken.
    void addItem(uint32_t itemId);
    // Empties the first slot holding the id; nothing when none does.
    void removeItem(uint32_t itemId);
    unsigned getItemCount() const;
    // Fewer items than the capacity of that table level.
    bool hasFreeSlot(unsigned level) const;
    // The occupied slots' ids in slot order.
    std::vector<uint32_t> getItems() const;
    bool isFeverTime() const { return mFeverTime > 0.0f; }
    void resetFever();

    unsigned getSlotCount() const { return static_cast<unsigned>(mSlots.size()); }

private:
    std::vector<uint32_t> mSlots;
    uint32_t mPriority = 0;
    float mFeverCharge = 0.0f;
    float mFeverTime = 0.0f;
};
