#pragma once

#include "game/data/CAchievementData.h"

#include <functional>
#include <string>

// What the game's rules reach outside the save data. The save-data access point holds one of each
// (not owned); the scenes and the game shell install the real ones, tests install recorders. Main thread.

// Analytics events ("共通" category) that the rules send.
class ISavedataAnalytics
{
public:
    virtual ~ISavedataAnalytics() = default;
    virtual void sendCommonEvent(const std::string& action) = 0;
};

// Shows one tutorial talk. characterId: 0 none, 302 the goddess, 303 the guide; fadeVisible: the dark
// backdrop. onClosed runs when the talk window closes (it may be empty).
class ITutorialTalkPresenter
{
public:
    virtual ~ITutorialTalkPresenter() = default;
    virtual void showTutorialTalk(unsigned talkId, unsigned characterId, bool fadeVisible,
                                  std::function<void()> onClosed) = 0;
};

// Local notifications by tag; scheduling a tag replaces an earlier notification of that tag.
class ILocalNotificationScheduler
{
public:
    virtual ~ILocalNotificationScheduler() = default;
    virtual void scheduleLocalNotification(const std::string& message, int seconds, const std::string& sound,
                                           int badge, int tag) = 0;
    virtual void cancelLocalNotification(int tag) = 0;
};

// Tests the titles of one condition kind after a quantity they depend on changed.
class IAchievementChecker
{
public:
    virtual ~IAchievementChecker() = default;
    virtual void checkAchievements(AchievementCondition condition) = 0;
};
