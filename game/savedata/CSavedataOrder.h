#pragma once

#include "game/savedata/CSavedataBase.h"

#include <cstdint>
#include <map>

// The state of an order slot, worked out from its record (never stored).
enum class OrderState
{
    // Its next order is not due yet.
    kWaiting,
    // No order: one is to be picked.
    kEmpty,
    kOpen,
    // A hint order whose time ran out.
    kExpired,
};

// The nine order slots of the villagers walking the field, with their timers. Stored as "order.dat".
class CSavedataOrder : public CSavedataBase
{
public:
    static constexpr uint32_t kSlotCount = 9;
    // The longest times the game gives a slot: the wait after an order is delivered or turned down, and a
    // hint order's time limit.
    static constexpr uint32_t kWaitAfterClear = 300;
    static constexpr uint32_t kHintTimeLimit = 3599;
    // What an order asks and pays, as the order rules make it: at rank 99 at most (990 + 5) x 1.1 items and
    // 990 x 1.1 experience, doubled for a rare item and again for a hint; at rank 0 at least 2 items (4,
    // halved for a rare item) and 15 experience. No order pays feathers.
    static constexpr uint32_t kFewestItems = 2;
    static constexpr uint32_t kMostItems = 1094;
    static constexpr uint32_t kLeastExp = 15;
    static constexpr uint32_t kMostExp = 4356;
    static constexpr uint32_t kMostWings = 0;

    struct Unit
    {
        uint32_t id = 0;
        uint32_t chara = 0;
        uint32_t item = 0;
        uint32_t quantity = 0;
        uint32_t exp = 0;
        uint32_t wing = 0;
        uint32_t timetoshow = 0;
        uint32_t timelimit = 0;
        uint32_t hint = 0;
        bool activated = false;

        // Tested in OrderState's order: waiting, empty, open, expired.
        OrderState getState() const;
        bool isHint() const { return hint != 0; }
        // Every field but the id back to 0 or false.
        void clear();
    };

    CSavedataOrder();

    void describeFields(FieldIO& io) override;
    std::string getFileName() const override { return "order.dat"; }

    // A copy; a record with id 0 for a slot number outside 1 to 9.
    Unit getUnit(uint32_t id) const;
    // Stores the record under its id (a record of another id is not stored).
    void setUnit(const Unit& unit);
    void setActivated(uint32_t id, bool value);
    // The first open slot of that character, 0 when none.
    uint32_t findOpenOrderByChara(uint32_t chara) const;
    bool hasOpenOrder() const;

private:
    // A slot read as the game fills one: an order whose client, item or hint names no row of its table
    // reads as no order, and an empty slot holds nothing but its wait.
    static void readAsAnOrderOrNone(FieldIO& io, Unit& unit);

    std::map<uint32_t, Unit> mUnits;
};
