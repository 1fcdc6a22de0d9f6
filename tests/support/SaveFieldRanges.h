#pragma once

// The range of every number a save section stores, as the game's rules give it, for the tests that edit a
// save and check what the game reads and writes back.
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseVillage.h"
#include "game/savedata/CSavedataBase.h"
#include "game/savedata/CSavedataShrine.h"
#include "game/savedata/CSavedataTime.h"
#include "game/savedata/CSavedataVillage.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace savefieldranges
{

using FieldMap = CSavedataBase::FieldMap;

enum class Kind
{
    UInt32,
    UInt64,
    Float,
};

struct Range
{
    Kind kind;
    double cap;
    double lowest = 0;
};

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

// The range each stored number keeps, written out here as the game's rules give it: the setters' caps, and
// for a field without one the largest value the game gives it; ids and clock stamps keep their type's range.
inline Range rangeOf(const std::string& file, const std::string& key, const FieldMap& stored)
{
    uint32_t id = 0;
    const std::string name = baseKey(key, &id);
    const Range u32{Kind::UInt32, kUInt32Max};
    const auto u32cap = [](double cap) { return Range{Kind::UInt32, cap}; };
    const auto u64cap = [](double cap) { return Range{Kind::UInt64, cap}; };
    const auto floatcap = [](double cap) { return Range{Kind::Float, cap}; };
    if (file == "user.dat")
    {
        if (name == "exp")
            return u32cap(99999999);
        if (name == "stamina")
            return u32cap(stored.at("staminamax").get<double>());
        if (name == "staminamax" || name == "gp")
            return u32cap(999);
        if (name == "wing" || name == "supportmoney" || name == "campaignmoney")
            return u32cap(9999);
        if (name == "goddess")
            return u32cap(5);
        if (name == "rank")
            return u32cap(99);
        if (name == "population" || name == "populationdaily")
            return u64cap(9999999999.0);
        if (name == "step")
            return u32cap(11);
        return u32; // urawaza; the map, the player's own whatever this install holds
    }
    if (file == "time.dat")
    {
        if (name == "start" || name == "play")
            return u32cap(CSavedataTime::kLastDay);
        if (name == "heal")
            return u32cap(3600);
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
        if (name == "timelimit")
            return u32cap(3599);
        return u32;
    }
    if (file == "temple.dat")
    {
        if (name == "fevercharge")
            return floatcap(86400);
        if (name == "fevertime")
            return floatcap(60);
        return u32; // item slots, priority
    }
    if (file == "village.dat")
    {
        if (name == "level")
            return u32cap(CDatabase::sharedDatabaseVillage()->getData(id).maxLevel);
        if (name == "eventtime")
            return u32cap(57600);
        if (name == "itemtime")
            return u32cap(CSavedataVillage::getLongestItemTime());
        return u32;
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
        return u32; // level
    }
    if (file == "shrine.dat")
    {
        if (name == "time")
            return floatcap(86400);
        if (name == "rate")
            return floatcap(CSavedataShrine::getLargestRate());
        return u32; // offered items
    }
    if (file == "account.dat")
        return u32cap(name == "wingheld" ? 1000000 : 2147483647);
    return u32; // combo states
}

} // namespace savefieldranges
