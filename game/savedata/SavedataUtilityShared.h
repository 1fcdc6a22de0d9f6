#pragma once

#include "game/data/CDatabase.h"

class IAchievementChecker;
class ILocalNotificationScheduler;
class ISavedataAnalytics;
class ITutorialTalkPresenter;

// What the access point's files (CSavedataUtility*.cpp) share: the outside services
// installed on the access point, and the master tables its rules read most.
namespace savedatautility
{

struct Services
{
    ISavedataAnalytics* analytics = nullptr;
    ITutorialTalkPresenter* talks = nullptr;
    ILocalNotificationScheduler* notifications = nullptr;
    IAchievementChecker* achievements = nullptr;
};

inline Services& services()
{
    static Services s;
    return s;
}

inline const CDatabaseVillage* villageTable()
{
    return CDatabase::sharedDatabaseVillage();
}

inline const CDatabaseGameParameter* parameters()
{
    return CDatabase::sharedDatabaseGameParameter();
}

} // namespace savedatautility
