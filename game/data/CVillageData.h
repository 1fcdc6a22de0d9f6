#pragma once

#include <string>
#include <vector>

// What a settlement is (the village table's "村種類"); a row's number is converted where it is read.
enum class VillageKind : unsigned
{
    kNone = 0,
    kVillage = 1, // small, of one level
    kTown = 2,    // of four levels
};

// One settlement: a town of four levels or a small village of one.
class CVillageData
{
public:
    virtual ~CVillageData() = default;

    // The look at a level: the ruins at 0; a village by its category; a town by its level, and at the
    // top level also by its category.
    std::string getImageFileName(unsigned level) const;
    // "town_ruins.png" for a town, else "village_ruins.png".
    std::string getRuinsImageFileName() const;
    // The frame of the settlement at a level: "frame_2.png" to "frame_4.png" for levels 2 to 4,
    // "frame_1.png" for any other.
    std::string getFrameFileName(unsigned level) const;
    // "Lv.MAX" above level 3, else "Lv.%u".
    std::string getLevelText(unsigned level) const;
    bool isTown() const { return type == VillageKind::kTown; }
    // One of the residents, uniformly drawn; 0 when it has none.
    unsigned getRandomResidentId() const;

    unsigned id = 0;
    // Catalogue number: 1 to 30 for towns, the id for villages.
    unsigned no = 0;
    std::string name = "invalid";
    VillageKind type = VillageKind::kNone;
    // Stamina to revive it.
    unsigned cost = 0;
    // An item category; 0 for none.
    unsigned category = 0;
    std::vector<unsigned> residents;
    // Always three ids; 0 for none.
    std::vector<unsigned> items = std::vector<unsigned>(3, 0);
    unsigned interval = 0;
    std::string text = "invalid";
    std::string board = "invalid";
    unsigned maxLevel = 0;
};
