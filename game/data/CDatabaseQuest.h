#pragma once

#include "game/data/CDatabaseBase.h"
#include "game/data/CQuestData.h"

#include <string>
#include <vector>

// The 90 villager quests, three per town.
class CDatabaseQuest : public CDatabaseBase<CQuestData>
{
public:
    CDatabaseQuest();

    const char* getFileName() const override { return "quest_list.csv"; }
    const char* getTextData() const override;
    void parseRow(std::vector<std::string> cells) override;

    // The quests of a town in their order of play; none for a small village.
    std::vector<CQuestData> getDataListByVillage(unsigned villageId) const;
};
