#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a map character is, by its number in the table; kAny (0) stands for every kind in the queries.
enum class MapCharacterKind : uint32_t
{
    kAny = 0,
    kClient = 1,
    kEvent = 2,
    kTalkOnly = 3,
};

// One character standing on the field: a client who places orders, an event character held by an
// obstacle, or an animal that only talks.
class CMapCharacterData
{
public:
    virtual ~CMapCharacterData() = default;

    unsigned id = 0;
    // The character (image) id.
    unsigned charaId = 0;
    MapCharacterKind kind = MapCharacterKind::kAny;
    std::string name = "invalid";
    unsigned map = 0;
    // The character-position number of the cells it may stand on.
    unsigned point = 0;
    // Event characters: the number of the event gimmick that holds them.
    unsigned gimmick = 0;
    // Directions: 0 none, 1 up, 2 down, 3 left, 4 right.
    unsigned waitDirection = 0;
    unsigned moveDirection = 0;
    // Cells walked away once freed.
    unsigned moveAmount = 0;
    // Clients: the item group their orders ask for.
    unsigned requestCategory = 0;
    std::string orderText = "invalid";
    // Three lines, shown in turn when the character is touched.
    std::vector<std::string> reactionTexts;
};
