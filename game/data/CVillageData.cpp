/*
 * Picks a settlement's pictures, frame and level label from its level and type, and draws a random
 * resident from its list.
 */
#include "game/data/CVillageData.h"

#include "game/common/Utility.h"

#include <cstdio>

std::string CVillageData::getImageFileName(unsigned level) const
{
    if (level == 0)
    {
        return getRuinsImageFileName();
    }
    char name[48];
    if (type == VillageKind::kVillage)
    {
        std::snprintf(name, sizeof(name), "village_%u.png", category);
    }
    else if (level > 3)
    {
        // Town art depends on the category only above level 3: with category 2, level 4 gives
        // "town_lv_4_2.png" but level 3 gives "town_lv_3.png".
        std::snprintf(name, sizeof(name), "town_lv_%u_%u.png", level, category);
    }
    else
    {
        std::snprintf(name, sizeof(name), "town_lv_%u.png", level);
    }
    return name;
}

std::string CVillageData::getRuinsImageFileName() const
{
    return isTown() ? "town_ruins.png" : "village_ruins.png";
}

std::string CVillageData::getFrameFileName(unsigned level) const
{
    switch (level)
    {
    case 2:
        return "frame_2.png";
    case 3:
        return "frame_3.png";
    case 4:
        return "frame_4.png";
    default:
        return "frame_1.png";
    }
}

std::string CVillageData::getLevelText(unsigned level) const
{
    if (level > 3)
    {
        return "Lv.MAX";
    }
    char text[24];
    std::snprintf(text, sizeof(text), "Lv.%u", level);
    return text;
}

unsigned CVillageData::getRandomResidentId() const
{
    // Without this return, size() - 1 below would wrap round on an empty list and give a huge
    // upper bound.
    if (residents.empty())
    {
        return 0;
    }
    return residents[getRandomInt(0, static_cast<unsigned>(residents.size() - 1))];
}
