/*
 * Checks the tutorial talks and the local notifications, with recorders standing in for the talk
 * window and the scheduler. The rules code, reached through data(), hands its talks and
 * notifications to mRecorders, where the tests read them back. The tests set the user, time and
 * config sections first, as these decide what is scheduled, and move mNow to let time pass.
 * Passing nullptr as presenter or scheduler selects the built-in behaviour instead: the callback
 * runs at once, or entries go to a file.
 */
#include "game/savedata/CLocalNotificationRecorder.h"

#include "RulesTestSupport.h"

namespace
{

using savedatatest::RulesFixture;

class TutorialTest : public RulesFixture
{
protected:
    // The base has to be set up first; the world of map 1 is then built on top of it.
    void SetUp() override
    {
        RulesFixture::SetUp();
        makeWorld(1);
    }
};

TEST_F(TutorialTest, EachTalkShowsOnce)
{
    int closed = 0;
    // The flag is set when the talk opens, not when it closes, so the talk counts as seen from
    // here on.
    EXPECT_TRUE(data().showTutorialTalk(7, [&closed] { ++closed; }));
    EXPECT_TRUE(user()->isTutorialFlag(7));
    ASSERT_EQ(mRecorders.talks.size(), 1u);
    EXPECT_EQ(closed, 0) << "runs when the window closes";
    // The recorder only keeps the callback. Calling it here plays the part of the window closing.
    mRecorders.talks[0].onClosed();
    EXPECT_EQ(closed, 1);

    // A talk already seen returns false and drops its callback, so a caller must not wait for it.
    EXPECT_FALSE(data().showTutorialTalk(7, [&closed] { ++closed; }));
    EXPECT_EQ(mRecorders.talks.size(), 1u);
    EXPECT_EQ(closed, 1);

    // Talk ids run from 1 to 43, so these two lie just outside.
    EXPECT_FALSE(data().showTutorialTalk(0));
    EXPECT_FALSE(data().showTutorialTalk(44));
    EXPECT_EQ(mRecorders.talks.size(), 1u);
}

TEST_F(TutorialTest, SpeakerAndBackdropByTalk)
{
    struct Case
    {
        unsigned id, character;
        bool fade;
    };
    // Character 0 is a talk without a speaker, and in these cases it also comes without the fade.
    const Case cases[] = {{6, 302, true}, {35, 302, true}, {7, 303, true}, {21, 0, false},
                          {1, 0, false},  {42, 0, false},  {26, 303, true}};
    for (const Case& c : cases)
    {
        // Emptied for each case so that index 0 is the talk just shown.
        mRecorders.talks.clear();
        ASSERT_TRUE(data().showTutorialTalk(c.id)) << c.id;
        ASSERT_EQ(mRecorders.talks.size(), 1u);
        EXPECT_EQ(mRecorders.talks[0].id, c.id);
        EXPECT_EQ(mRecorders.talks[0].character, c.character) << c.id;
        EXPECT_EQ(mRecorders.talks[0].fade, c.fade) << c.id;
    }
    EXPECT_FALSE(data().isBasicTutorialDone());
    // Talk 9 is the one that completes the basic tutorial.
    data().showTutorialTalk(9);
    EXPECT_TRUE(data().isBasicTutorialDone());
}

TEST_F(TutorialTest, WithoutATalkWindowTheCallbackRunsAtOnce)
{
    // With no window to close, the callback has to run inside the call, or whatever waits for it
    // would stall.
    CSavedataUtility::setTutorialTalkPresenter(nullptr);
    bool closed = false;
    EXPECT_TRUE(data().showTutorialTalk(12, [&closed] { closed = true; }));
    EXPECT_TRUE(closed);
}

TEST_F(TutorialTest, NotificationsFollowTheConfigSwitches)
{
    // Returns the tags in the order they were scheduled and empties the list, so the next round
    // sees only its own. Messages have to be checked before this is called.
    const auto tags = [this]
    {
        std::vector<int> result;
        for (const auto& n : mRecorders.scheduled)
            result.push_back(n.tag);
        mRecorders.scheduled.clear();
        return result;
    };
    // Gathering is under way and ends in 300, the last festival ends in 900, and one point of
    // stamina is missing with 40 left to heal. These become the delays of the first three
    // notifications.
    time()->setBgItemStart(mNow - 10);
    time()->setBgItemFinish(mNow + 300);
    time()->setBgShrineFinish(mNow + 900);
    user()->setStaminaMax(10);
    user()->setStamina(9);
    time()->setHeal(40);

    data().scheduleLocalNotifications();
    ASSERT_EQ(mRecorders.scheduled.size(), 5u);
    EXPECT_EQ(mRecorders.scheduled[0].message, "收集了很多贡品拉米！");
    EXPECT_EQ(mRecorders.scheduled[0].seconds, 300);
    EXPECT_EQ(mRecorders.scheduled[1].message, "体力完全回复了拉米！");
    EXPECT_EQ(mRecorders.scheduled[1].seconds, 40);
    EXPECT_EQ(mRecorders.scheduled[2].message, "所有祭典都结束了拉米！");
    EXPECT_EQ(mRecorders.scheduled[2].seconds, 900);
    EXPECT_EQ(mRecorders.scheduled[3].message, "エデン大人，惑星的居民在等您拉米！");
    EXPECT_EQ(mRecorders.scheduled[3].seconds, 86400);
    EXPECT_EQ(mRecorders.scheduled[4].message, "エデン大人，惑星要干涸了拉米！");
    EXPECT_EQ(mRecorders.scheduled[4].seconds, 259200);
    for (const auto& n : mRecorders.scheduled)
    {
        EXPECT_EQ(n.sound, "");
        EXPECT_EQ(n.badge, 1);
    }
    EXPECT_EQ(tags(), (std::vector<int>{1, 2, 3, 4, 5}));

    // The item switch governs tag 1 and also the two reminders to return, tags 4 and 5.
    data().getSavedataConfig()->setItem(false);
    data().scheduleLocalNotifications();
    EXPECT_EQ(tags(), (std::vector<int>{2, 3}));

    data().getSavedataConfig()->setItem(true);
    data().getSavedataConfig()->setStamina(false);
    data().getSavedataConfig()->setShrine(false);
    // Rank 10 silences tags 4 and 5 even with the item switch on. Tags 2 and 3 are off by their
    // own switches.
    user()->setRank(10);
    data().scheduleLocalNotifications();
    EXPECT_EQ(tags(), (std::vector<int>{1}));

    data().getSavedataConfig()->setStamina(true);
    user()->setStamina(10);
    user()->setRank(0);
    user()->setClear(true);
    // Moves past the end of the gathering at 300, so tag 1 has nothing left to announce.
    mNow += 1000;
    data().scheduleLocalNotifications();
    EXPECT_TRUE(tags().empty()) << "full stamina, cleared game, the offerings already gathered";

    // Cancels all five tags, although the last round scheduled none of them.
    data().cancelLocalNotifications();
    EXPECT_EQ(mRecorders.cancelled, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(TutorialTest, ANameIsNeverTakenAsAFormat)
{
    // The name goes into the message as plain text. Used as part of a format, its percent signs
    // would be read as conversions for arguments that do not exist.
    user()->setName("%s%n%d");
    data().scheduleLocalNotifications();
    ASSERT_FALSE(mRecorders.scheduled.empty());
    EXPECT_EQ(mRecorders.scheduled.back().message, "%s%n%d大人，惑星要干涸了拉米！");
}

TEST_F(TutorialTest, TheDefaultSchedulerRecordsToTheWritableFolder)
{
    CSavedataUtility::setNotificationScheduler(nullptr);
    user()->setStaminaMax(10);
    user()->setStamina(9);
    time()->setHeal(40);
    data().scheduleLocalNotifications();
    // The second call must leave three entries, not six.
    data().scheduleLocalNotifications();
    std::vector<CLocalNotificationRecorder::Entry> entries = CLocalNotificationRecorder::readEntries();
    ASSERT_EQ(entries.size(), 3u) << "a tag scheduled again replaces its entry";
    EXPECT_EQ(entries[0].tag, 2);
    // The file holds the time of firing itself, now + 40, where the scheduler is given a delay.
    EXPECT_EQ(entries[0].fireTime, mNow + 40u);
    EXPECT_EQ(entries[0].text, "体力完全回复了拉米！");
    EXPECT_EQ(entries[0].badge, 1);

    data().cancelLocalNotifications();
    EXPECT_TRUE(CLocalNotificationRecorder::readEntries().empty());

    // A damaged recorder file is reported and replaced, never a crash.
    writeFile(CLocalNotificationRecorder::getFilePath(), "[{\"tag\":");
    EXPECT_TRUE(CLocalNotificationRecorder::readEntries().empty());
    // Scheduling works again after the damaged text and writes the same three entries.
    data().scheduleLocalNotifications();
    EXPECT_EQ(CLocalNotificationRecorder::readEntries().size(), 3u);
}

} // namespace
