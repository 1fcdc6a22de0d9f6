#pragma once

// The range of every number a save section stores, as the game's rules give it, for the tests that edit a
// save and check what the game reads and writes back.
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseCombo.h"
#include "game/data/CDatabaseItem.h"
#include "game/data/CDatabaseMapCharacter.h"
#include "game/data/CDatabaseVillage.h"
#include "game/savedata/CSavedataBase.h"
#include "game/savedata/CSavedataOrder.h"
#include "game/savedata/CSavedataShrine.h"
#include "game/savedata/CSavedataTemple.h"
#include "game/savedata/CSavedataTime.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataVillage.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace savefieldranges
{

using FieldMap = CSavedataBase::FieldMap;

enum class Kind
{
    UInt32,
    UInt64,
    Float,
};

// The master table whose row ids a field holds.
enum class Table
{
    None,
    Item,
    MapCharacter,
    Combo,
};

struct Range
{
    Kind kind;
    double cap;
    double lowest = 0;
    // A float that is 0 or at least this (a festival's rate).
    double lowestAboveZero = 0;
    // A choice among 0 to cap: any other number reads as the field's default.
    bool choice = false;
    // An id of this table's rows, 0 for none: one that names no row reads as 0.
    Table table = Table::None;
    // A number above the cap names nothing the game has (a village's item past what it offers, anything
    // but the wait in an order slot without an order): it reads as 0.
    bool zeroAboveCap = false;
};

inline bool isRow(Table table, uint32_t id)
{
    switch (table)
    {
    case Table::Item:
        return CDatabase::sharedDatabaseItem()->findData(id) != nullptr;
    case Table::MapCharacter:
        return CDatabase::sharedDatabaseMapCharacter()->findData(id) != nullptr;
    case Table::Combo:
        return CDatabase::sharedDatabaseCombo()->findData(id) != nullptr;
    case Table::None:
        break;
    }
    return true;
}

// The ids of the table's rows in table order.
inline std::vector<uint32_t> rowIdsOf(Table table)
{
    std::vector<uint32_t> ids;
    const auto take = [&ids](const auto& rows)
    {
        for (const auto& row : rows)
            ids.push_back(row.id);
    };
    switch (table)
    {
    case Table::Item:
        take(CDatabase::sharedDatabaseItem()->getRows());
        break;
    case Table::MapCharacter:
        take(CDatabase::sharedDatabaseMapCharacter()->getRows());
        break;
    case Table::Combo:
        take(CDatabase::sharedDatabaseCombo()->getRows());
        break;
    case Table::None:
        break;
    }
    return ids;
}

// The first row's id and an id past every row of the table.
inline uint32_t firstRowOf(Table table)
{
    return rowIdsOf(table).front();
}
inline uint32_t pastEveryRowOf(Table table)
{
    const std::vector<uint32_t> ids = rowIdsOf(table);
    return ids.empty() ? 1 : *std::max_element(ids.begin(), ids.end()) + 1;
}

// Whether a number the game wrote lies within the field's range.
inline bool holds(const Range& range, double number)
{
    if (!(number >= range.lowest && number <= range.cap))
        return false;
    if (number > 0 && number < range.lowestAboveZero)
        return false;
    return number == 0 || range.table == Table::None || isRow(range.table, static_cast<uint32_t>(number));
}

inline constexpr double kUInt32Max = 4294967295.0;
inline constexpr double kUInt64Max = 18446744073709551615.0;

// The field's key without its record id ("level_67" -> "level", 67).
inline std::string baseKey(const std::string& key, uint32_t* id)
{
    const size_t cut = key.rfind('_');
    if (cut == std::string::npos || cut + 1 >= key.size() ||
        key.find_first_not_of("0123456789", cut + 1) != std::string::npos)
    {
        *id = 0;
        return key;
    }
    *id = static_cast<uint32_t>(std::stoul(key.substr(cut + 1)));
    return key.substr(0, cut);
}

// A number just outside the field's range: one below its lowest, one past its list or its cap, an id past
// every row of its table.
inline double justPast(const Range& range)
{
    if (range.table != Table::None)
        return pastEveryRowOf(range.table);
    if (range.lowest >= 1)
        return range.lowest - 1;
    if (range.lowestAboveZero > 0)
        return range.lowestAboveZero / 2;
    return range.cap + 1;
}

// The range each stored number keeps, written out here as the game's rules give it: the setters' caps, and
// for a field without one the largest value the game gives it; the lowest value where the game starts a
// field it never lowers; choices to their lists and ids to their tables; clock stamps keep their type's
// range, and so does the current map, the player's own whatever the install holds.
inline Range rangeOf(const std::string& file, const std::string& key, const FieldMap& stored)
{
    uint32_t id = 0;
    const std::string name = baseKey(key, &id);
    const Range u32{Kind::UInt32, kUInt32Max};
    const auto u32cap = [](double cap) { return Range{Kind::UInt32, cap}; };
    const auto u64cap = [](double cap) { return Range{Kind::UInt64, cap}; };
    const auto floatcap = [](double cap) { return Range{Kind::Float, cap}; };
    const auto choice = [](uint32_t count)
    {
        Range range{Kind::UInt32, double(count - 1)};
        range.choice = true;
        return range;
    };
    const auto rowId = [](Table table)
    {
        Range range{Kind::UInt32, kUInt32Max};
        range.table = table;
        return range;
    };
    const auto zeroAbove = [](double cap)
    {
        Range range{Kind::UInt32, cap};
        range.zeroAboveCap = true;
        return range;
    };
    if (file == "user.dat")
    {
        if (name == "exp")
            return u32cap(99999999);
        if (name == "stamina")
            return u32cap(stored.at("staminamax").get<double>());
        if (name == "staminamax")
            return Range{Kind::UInt32, 999, double(CSavedataUser::kStartStaminaMax)};
        if (name == "gp")
            return u32cap(999);
        if (name == "wing" || name == "supportmoney" || name == "campaignmoney")
            return u32cap(9999);
        if (name == "goddess")
            return u32cap(5);
        if (name == "rank")
            return u32cap(99);
        if (name == "population")
            return Range{Kind::UInt64, 9999999999.0, double(CSavedataUser::kStartPopulation)};
        if (name == "populationdaily")
            return u64cap(9999999999.0);
        if (name == "step")
            return u32cap(11);
        if (name == "urawaza")
            return choice(CSavedataUser::kUrawazaChoices);
        return u32; // the map
    }
    if (file == "time.dat")
    {
        if (name == "start" || name == "play")
            return u32cap(CSavedataTime::kLastDay);
        if (name == "heal")
            return Range{Kind::UInt32, 3600, 1};
        if (name == "twitter" || name == "twitterinvisible")
            return u32cap(172800);
        return u32; // clock stamps
    }
    if (file == "config.dat")
        return name == "popfreq" ? u32cap(99999999) : floatcap(1.0);
    if (file == "item.dat")
        return u32cap(name == "stock" ? 999 : 99999999);
    if (file == "log.dat")
        return u32cap(99999999);
    if (file == "order.dat")
    {
        if (name == "timetoshow")
            return u32cap(300);
        if (name == "wing")
            return u32cap(CSavedataOrder::kMostWings);
        const auto item = stored.find("item_" + std::to_string(id));
        if (name != "activated" && (item == stored.end() || item->second.get<double>() == 0))
            return zeroAbove(0);
        if (name == "item")
            return rowId(Table::Item);
        if (name == "chara")
            return rowId(Table::MapCharacter);
        if (name == "hint")
            return rowId(Table::Combo);
        if (name == "quantity")
            return Range{Kind::UInt32, CSavedataOrder::kMostItems, CSavedataOrder::kFewestItems};
        if (name == "exp")
            return Range{Kind::UInt32, CSavedataOrder::kMostExp, CSavedataOrder::kLeastExp};
        return u32cap(3599); // timelimit
    }
    if (file == "temple.dat")
    {
        if (name == "fevercharge")
            return floatcap(86400);
        if (name == "fevertime")
            return floatcap(60);
        if (name == "priority")
            return choice(CSavedataTemple::kPriorityCount);
        return rowId(Table::Item); // item slots
    }
    if (file == "village.dat")
    {
        if (name == "level")
            return u32cap(CDatabase::sharedDatabaseVillage()->getData(id).maxLevel);
        if (name == "eventtime")
            return u32cap(57600);
        if (name == "itemtime")
            return u32cap(CSavedataVillage::getLongestItemTime());
        const auto level = stored.find("level_" + std::to_string(id));
        return zeroAbove(CSavedataVillage::getItemCount(
            id, level != stored.end() ? uint32_t(level->second.get<double>()) : 0)); // item
    }
    if (file == "mission.dat")
    {
        if (name == "timelimit")
            return floatcap(25920);
        if (name == "timecurrent")
            return floatcap(100000000);
        if (name == "populationnorm" || name == "populationcurrent")
            return u64cap(9999999999.0);
        if (name == "finish")
            return u32cap(3);
        return choice(3); // level
    }
    if (file == "shrine.dat")
    {
        if (name == "time")
            return floatcap(86400);
        if (name == "rate")
        {
            Range range = floatcap(CSavedataShrine::getLargestRate());
            range.lowestAboveZero = CSavedataShrine::kLowestRate;
            return range;
        }
        return rowId(Table::Item); // offered items
    }
    if (file == "account.dat")
        return u32cap(name == "wingheld" ? 1000000 : 2147483647);
    return choice(3); // combo states
}

} // namespace savefieldranges
