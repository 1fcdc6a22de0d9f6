#pragma once

#include "game/data/CAchievementData.h"
#include "game/data/CDatabaseBase.h"

#include <string>
#include <vector>

// The 99 titles.
class CDatabaseAchievement : public CDatabaseBase<CAchievementData>
{
public:
    CDatabaseAchievement();

    const char* getFileName() const override { return "achievement_list.csv"; }
    const char* getTextData() const override;
    // The description turns "<comma>" into ","; this table has no line breaks.
    void parseRow(std::vector<std::string> cells) override;

    // The titles of one condition kind, in table order.
    std::vector<CAchievementData> getDataListByType(AchievementCondition type) const;
    // The titles listed only once earned (display above 2), in table order.
    std::vector<CAchievementData> getSpecialDataList() const;
};
