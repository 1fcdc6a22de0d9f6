/*
 * Builds the picture names of an item, one from its id and one from its bonus state.
 */
#include "game/data/CItemData.h"

#include <cstdio>

std::string CItemData::getImageFileName() const
{
    char name[32];
    std::snprintf(name, sizeof(name), "item_%u.png", id);
    return name;
}

std::string CItemData::getFrameFileName(bool bonusTaken) const
{
    return bonusTaken ? "frame_4.png" : "frame_2.png";
}
