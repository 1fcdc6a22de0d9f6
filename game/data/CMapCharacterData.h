#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a map character is, by its number in the table; kAny (0) stands for every kind in the queries.
// The table's directions, in which a character waits and walks away once freed; a row's number is converted
// where it is read.
enum class MapCharacterDirection : unsigned
{
    kNone = 0,
    kUp = 1,
    kDown = 2,
    kLeft = 3,
    kRight = 4,
};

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
    MapCharacterDirection waitDirection = MapCharacterDirection::kNone;
    MapCharacterDirection moveDirection = MapCharacterDirection::kNone;
    // Cells walked away once freed.
    unsigned moveAmount = 0;
    // Clients: the item group their orders ask for.
    unsigned requestCategory = 0;
    std::string orderText = "invalid";
    // Three lines, shown in turn when the character is touched.
    std::vector<std::string> reactionTexts;
};
