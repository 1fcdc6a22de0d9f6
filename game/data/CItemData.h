#pragma once

#include <string>

// One item of the master data: goods that settlements produce and villagers, visitors and shrines ask for.
class CItemData
{
public:
    enum Category : unsigned
    {
        None = 0,
        Food = 1,
        Nature = 2,
        Industry = 3,
        Entertainment = 4,
        Medicine = 5,
    };

    virtual ~CItemData() = default;

    // "item_%u.png" with the id.
    std::string getImageFileName() const;
    // The catalogue frame: "frame_4.png" once the item's bonus has been taken, else "frame_2.png".
    std::string getFrameFileName(bool bonusTaken) const;

    unsigned id = 0;
    unsigned no = 0;
    std::string name = "invalid";
    std::string categoryName = "invalid";
    Category category = None;
    unsigned group = 0;
    // How many the player must hold to take the bonus; taking it hands them over.
    unsigned norma = 0;
    // Rise of the maximum (and current) stamina when the bonus is taken.
    unsigned bonus = 0;
    std::string text = "invalid";
    // 1 to 3, the place within the group.
    unsigned rank = 0;
};
