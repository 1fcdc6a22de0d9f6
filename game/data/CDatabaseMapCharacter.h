#pragma once

#include "game/data/CDatabaseBase.h"
#include "game/data/CMapCharacterData.h"

#include <string>
#include <vector>

// The 91 map characters.
class CDatabaseMapCharacter : public CDatabaseBase<CMapCharacterData>
{
public:
    CDatabaseMapCharacter();

    const char* getFileName() const override { return "map_character_list.csv"; }
    const char* getTextData() const override;
    void parseRow(std::vector<std::string> cells) override;

    // The characters of a kind on a map, in table order; kAny and map 0 match any.
    std::vector<CMapCharacterData> getDataList(MapCharacterKind kind, unsigned map) const;
    using CDatabaseBase<CMapCharacterData>::getDataList;
};
