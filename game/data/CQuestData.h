#pragma once

#include <string>

// One villager quest: a worry murmured in a town, answered by giving the right item.
class CQuestData
{
public:
    virtual ~CQuestData() = default;

    unsigned id = 0;
    // The town it belongs to.
    unsigned villageId = 0;
    // The resident who asks.
    unsigned charaId = 0;
    std::string title = "invalid";
    std::string text = "invalid";
    // The item that answers it.
    unsigned answerId = 0;
    std::string successText = "invalid";
    std::string failureText = "invalid";
};
