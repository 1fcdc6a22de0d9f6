#pragma once

#include <string>
#include <vector>

// One festival: the set of items that starts it at a shrine, its rate and its duration.
class CComboData
{
public:
    virtual ~CComboData() = default;

    unsigned id = 0;
    unsigned no = 0;
    // 1 for the category festivals, 3 for the special ones; the first sort key.
    unsigned rarity = 0;
    std::string name = "invalid";
    float rate = 0.0f;
    // Seconds.
    unsigned baseTime = 0;
    std::vector<unsigned> items;
};
