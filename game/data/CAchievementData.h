#pragma once

#include <cstdint>
#include <string>

// One title: a milestone with its condition and reward.
class CAchievementData
{
public:
    virtual ~CAchievementData() = default;

    unsigned id = 0;
    std::string name = "invalid";
    // How the list shows it before it is earned: 1 name hidden, 2 with description and progress,
    // 3 not at all (a special title).
    unsigned display = 0;
    // Condition kind, 1 to 20.
    unsigned type = 0;
    // Threshold or argument of the condition; 64 bits for the population titles.
    uint64_t value = 0;
    unsigned reward = 0;
    std::string text = "invalid";
};
