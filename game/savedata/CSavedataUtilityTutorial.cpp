// The access point's tutorial talks and the local notifications it schedules and cancels.
//
// Sections (each marked below as "// --- name ---"): tutorial talks, local notifications.

#include "game/savedata/CSavedataUtility.h"

#include "engine/core/Log.h"
#include "game/savedata/CLocalNotificationRecorder.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataTime.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/SavedataServices.h"
#include "game/savedata/SavedataUtilityShared.h"
#include "game/savedata/TutorialTalks.h"

#include <algorithm>
#include <limits>

using savedatautility::services;

namespace
{

// The default notification scheduler: the recorder file of the platform stand-ins.
class RecorderScheduler : public ILocalNotificationScheduler
{
public:
    void scheduleLocalNotification(const std::string& message, int seconds, const std::string& sound,
                                   int badge, int tag) override
    {
        CLocalNotificationRecorder::Entry entry;
        entry.tag = tag;
        entry.fireTime = static_cast<uint64_t>(CSavedataUtility::getCurrentTime()) +
                         static_cast<uint64_t>(std::max(seconds, 0));
        entry.text = message;
        entry.sound = sound;
        entry.badge = badge;
        CLocalNotificationRecorder::schedule(entry);
    }

    void cancelLocalNotification(int tag) override { CLocalNotificationRecorder::cancel(tag); }
};

ILocalNotificationScheduler* notificationScheduler()
{
    static RecorderScheduler recorder;
    return services().notifications ? services().notifications : &recorder;
}

} // namespace

// --- tutorial talks ---

bool CSavedataUtility::isBasicTutorialDone() const
{
    return getSavedataUser()->isTutorialFlag(TutorialTalk::kBasicTutorialDone);
}

bool CSavedataUtility::showTutorialTalk(unsigned talkId, std::function<void()> onClosed)
{
    CSavedataUser* user = getSavedataUser();
    if (talkId < 1 || talkId > CSavedataUser::kTutorialFlagCount)
    {
        // No flag could remember it: it would show every time.
        engine::log("Savedata: no tutorial talk %u", talkId);
        return false;
    }
    if (user->isTutorialFlag(talkId))
    {
        return false;
    }
    user->setTutorialFlag(talkId, true);
    using namespace TutorialTalk;
    const bool quiet = talkId == kWelcome || talkId == kOfferings || talkId == kGuideIntroduction ||
                       talkId == kGuidePower || talkId == kTempleBook || talkId == kReplay;
    const unsigned character = quiet ? 0 : ((talkId == kFirstVillage || talkId == kTrial) ? 302 : 303);
    if (ITutorialTalkPresenter* talks = services().talks)
    {
        talks->showTutorialTalk(talkId, character, !quiet, std::move(onClosed));
    }
    else
    {
        // Without a talk window the talk is over at once, so whatever waits for its end goes on.
        engine::log("Savedata: tutorial talk %u (no talk window installed)", talkId);
        if (onClosed)
        {
            onClosed();
        }
    }
    return true;
}

bool CSavedataUtility::showTutorialTalk(unsigned talkId)
{
    return showTutorialTalk(talkId, std::function<void()>());
}

// --- local notifications ---

void CSavedataUtility::scheduleLocalNotifications()
{
    ILocalNotificationScheduler* scheduler = notificationScheduler();
    const uint32_t now = getCurrentTime();
    const CSavedataConfig* config = getSavedataConfig();
    const CSavedataTime* time = getSavedataTime();
    const CSavedataUser* user = getSavedataUser();
    const auto seconds = [](uint64_t value)
    { return static_cast<int>(std::min<uint64_t>(value, std::numeric_limits<int>::max())); };

    // Without a clock reading the delays of the stamped ends are unknown: those two are left out.
    if (config->isItem() && now != 0 && time->getBgItemStart() != 0 && now < time->getBgItemFinish())
    {
        scheduler->scheduleLocalNotification("收集了很多贡品拉米！", seconds(time->getBgItemFinish() - now),
                                             "", 1, 1);
    }
    const unsigned fullTime = getStaminaFullTime();
    if (config->isStamina() && fullTime != 0)
    {
        scheduler->scheduleLocalNotification("体力完全回复了拉米！", seconds(fullTime), "", 1, 2);
    }
    if (config->isShrine() && now != 0 && time->getBgShrineFinish() != 0 && now < time->getBgShrineFinish())
    {
        scheduler->scheduleLocalNotification("所有祭典都结束了拉米！",
                                             seconds(time->getBgShrineFinish() - now), "", 1, 3);
    }
    if (config->isItem() && !user->isClear() && user->getRank() <= 9)
    {
        // The name is the player's own text: joined, never used as a format.
        const std::string name = user->getName();
        scheduler->scheduleLocalNotification(name + "大人，惑星的居民在等您拉米！", 86400, "", 1, 4);
        scheduler->scheduleLocalNotification(name + "大人，惑星要干涸了拉米！", 259200, "", 1, 5);
    }
}

void CSavedataUtility::cancelLocalNotifications()
{
    ILocalNotificationScheduler* scheduler = notificationScheduler();
    for (int tag = 1; tag <= 5; ++tag)
    {
        scheduler->cancelLocalNotification(tag);
    }
}
