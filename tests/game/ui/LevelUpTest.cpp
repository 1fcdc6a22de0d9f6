/*
 * Drives the level-up letters, the level-up window and the rank-up show through simulated time and
 * taps. The fixture starts a scene, installs a recorder for tutorial talks and counts window
 * closes, while sounds and ad calls are read from the recorders of the base fixture. Cases open or
 * play an object, wait until just before and just after a step is due, and check what changed.
 * Objects that leave the scene by themselves are retained first wherever a case looks at them
 * afterwards.
 */
#include "UiTestSupport.h"

#include "engine/controls/ControlButton.h"
#include "engine/scene/Layer.h"
#include "engine/text/Label.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/character/CMovableCharacter.h"
#include "game/common/NodeUtility.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseGameParameter.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataVillage.h"
#include "game/savedata/SavedataServices.h"
#include "game/ui/CLevelUpEffect.h"
#include "game/ui/CLevelUpWindow.h"
#include "game/ui/CRankUpEffect.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

// Notes the talk's id and reports it closed within the same call, so that whatever waits for the
// end of a talk goes on without a tap.
class RecordingTalks : public ITutorialTalkPresenter
{
public:
    void showTutorialTalk(unsigned talkId, unsigned, bool, std::function<void()> onClosed) override
    {
        talks.push_back(talkId);
        if (onClosed)
        {
            onClosed();
        }
    }
    std::vector<unsigned> talks;
};

class LevelUpTest : public uitest::UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so the failure has
        // to be checked here before a scene is started.
        if (HasFatalFailure())
            return;
        CSavedataUtility::setTutorialTalkPresenter(&talks);
        scene = runTestScene();
    }
    void TearDown() override
    {
        // The recorder is a member of this fixture, so the pointer to it is withdrawn before the
        // fixture goes away.
        CSavedataUtility::setTutorialTalkPresenter(nullptr);
        UiTest::TearDown();
    }

    // A level-up window on the scene, shown, kept by the test.
    CLevelUpWindow* openWindow(unsigned level)
    {
        CLevelUpWindow* window = CLevelUpWindow::create();
        EXPECT_NE(window, nullptr);
        // A closed window leaves the scene, which could free it. This extra reference lets a case
        // still ask for its parent; TearDownKept gives it back.
        window->retain();
        keep.push_back(window);
        window->setLevel(level);
        window->setCloseCallback([this] { ++closes; });
        scene->addChild(window);
        window->show();
        return window;
    }

    template <class T> static int countChildren(engine::Node* parent)
    {
        int n = 0;
        for (engine::Node* child : parent->getChildren())
        {
            n += dynamic_cast<T*>(child) != nullptr ? 1 : 0;
        }
        return n;
    }

    void TearDownKept()
    {
        for (engine::Ref* ref : keep)
        {
            ref->release();
        }
        keep.clear();
    }

    // Runs after TearDown, while the members still exist.
    ~LevelUpTest() override { TearDownKept(); }

    RecordingTalks talks;
    uitest::TestScene* scene = nullptr;
    std::vector<engine::Ref*> keep;
    int closes = 0;
};

TEST_F(LevelUpTest, LetterOffsetsFanOutFromTheMiddle)
{
    const auto direction = [](int i)
    {
        const engine::Vec2 v = CLevelUpEffect::letterOffset(i, 9);
        // EXPECT, because a fatal ASSERT needs a function returning void and this lambda returns
        // the vector.
        EXPECT_NEAR(v.length(), 40.0f, 1e-3);
        return v;
    };
    // The three slants x / y fit (2i - 7) / 10 for nine letters: i = 0 gives -0.7, i = 4 gives 0.1
    // and i = 8 gives 0.9. The fixed length of 40 is checked separately, so the letters differ in
    // direction and not in distance.
    EXPECT_NEAR(direction(0).x / direction(0).y, -7.0f / 10.0f, 1e-4);
    EXPECT_NEAR(direction(4).x / direction(4).y, 1.0f / 10.0f, 1e-4);
    EXPECT_NEAR(direction(8).x / direction(8).y, 9.0f / 10.0f, 1e-4);
}

TEST_F(LevelUpTest, EffectPlaysItsSoundSwallowsTapsAndCompletesOnce)
{
    int below = 0;
    // Its listener counts every touch that gets past the effect, so the count has to stay 0 while
    // the effect plays.
    engine::Node* under = engine::Node::create();
    scene->addChild(under);
    addSwallowingTouchListener(under,
                               [&below](engine::Touch*, engine::Event*)
                               {
                                   ++below;
                                   return true;
                               });
    CLevelUpEffect* effect = CLevelUpEffect::create();
    scene->addChild(effect);
    effect->retain();
    int done = 0;
    effect->play([&done] { ++done; });
    EXPECT_EQ(sound->count(17), 1);
    frames(1);
    tap(320, 600);
    EXPECT_EQ(below, 0);
    // Brackets the end of the effect: still running after 1.5 seconds, finished after 0.1 more.
    // The further second below shows that the callback is not repeated.
    wait(1.5f);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(effect->getParent(), scene);
    wait(0.1f);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(effect->getParent(), nullptr);
    wait(1.0f);
    EXPECT_EQ(done, 1);
    effect->release();
}

TEST_F(LevelUpTest, WindowShowsTheLevelAndItsGodPoints)
{
    CLevelUpWindow* window = openWindow(7);
    EXPECT_EQ(window->getLayout()->getTitleLabel()->getString(), "神明等级提升到了7！");
    EXPECT_EQ(window->getLayout()->getGpNode()->getChildrenCount(), 1);
    EXPECT_GT(CDatabase::sharedDatabaseGameParameter()->getLevelUpGp(7), 0u);
    // The close button is hidden until the panel has scaled in, then slides in from the left edge.
    EXPECT_FALSE(window->getLayout()->getCloseButton()->isVisible());
    wait(0.12f);
    EXPECT_TRUE(window->getLayout()->isShown());
    EXPECT_TRUE(window->getLayout()->getCloseButton()->isVisible());
    // The first wait covered the panel's scaling, this one covers the slide to the button's
    // resting place at x 300.
    wait(0.12f);
    EXPECT_FLOAT_EQ(window->getLayout()->getCloseButton()->getPositionX(), 300.0f);
}

TEST_F(LevelUpTest, WithAdsOffThePanelIsCompactAndNoAdIsShown)
{
    setAds(false);
    CLevelUpWindow* window = openWindow(2);
    CLevelUpWindowLayer* layout = window->getLayout();
    const engine::Size panel = layout->getWindowLayer()->getContentSize();
    EXPECT_NEAR(layout->getBackground()->getContentSize().height, panel.height * 0.42f, 0.5f);
    EXPECT_FALSE(layout->getCMLabel()->isVisible());
    // The compact panel sits 200 lower, at 305 instead of 505.
    EXPECT_FLOAT_EQ(layout->getWindowLayer()->getPositionY(), 505.0f - 200.0f);
    wait(0.3f);
    EXPECT_TRUE(layout->isShown());
    for (const std::string& call : ads.calls)
    {
        // rfind with position 0 matches at the start of the string alone. A call such as "rect 160
        // 280" would therefore fail here, while "rect off" and calls of other kinds pass.
        EXPECT_TRUE(call.rfind("rect ", 0) == std::string::npos || call == "rect off") << call;
    }
}

// Where no ad view can fill the slot, ads on or not, the panel fits its content.
TEST_F(LevelUpTest, WithoutAnAdViewThePanelIsCompactEvenWithAdsOn)
{
    setAds(true);
    setAdService(nullptr);
    CLevelUpWindow* window = openWindow(2);
    CLevelUpWindowLayer* layout = window->getLayout();
    const engine::Size panel = layout->getWindowLayer()->getContentSize();
    EXPECT_NEAR(layout->getBackground()->getContentSize().height, panel.height * 0.42f, 0.5f);
    EXPECT_FALSE(layout->getCMLabel()->isVisible()) << "no caption over an empty slot";
    // Lets the close button finish its slide before its position is compared with the panel.
    wait(0.3f);
    // The panel still holds everything it shows, the close button included.
    const engine::Rect background = layout->getBackground()->getBoundingBox();
    // Positions and the bounding box are both in parent coordinates, so the comparison relies on
    // the background and these parts having the same parent. The casts give the list one element
    // type.
    for (engine::Node* part : {static_cast<engine::Node*>(layout->getTitleLabel()), layout->getGpNode(),
                               static_cast<engine::Node*>(layout->getCloseButton())})
    {
        EXPECT_TRUE(background.containsPoint(part->getPosition())) << part->getPositionY();
    }
}

TEST_F(LevelUpTest, WithAdsOnTheRectangleAdStandsOnItsAnchor)
{
    setAds(true);
    CLevelUpWindow* window = openWindow(2);
    wait(0.3f);
    // For example, a design point of (320, 400) is expected as "rect 160 280": 320 / 2 and (960 -
    // 400) / 2, with fractions cut off.
    const engine::Vec2 point = window->getLayout()->getAdPoint();
    EXPECT_TRUE(window->getLayout()->getCMLabel()->isVisible());
    // The ad view counts points (half of the design's) from the top.
    EXPECT_TRUE(ads.has("rect " + std::to_string(static_cast<int>(point.x / 2)) + " " +
                        std::to_string(static_cast<int>((960.0f - point.y) / 2))));
}

// The rectangle (300 x 250 points at 0.6: 360 x 300 design points, centred on the ad point) right under its
// caption, the panel ending a margin below it: no empty band in the panel.
TEST_F(LevelUpTest, WithAdsOnTheRectangleSitsRightUnderItsCaptionAndThePanelEndsBelowIt)
{
    setAds(true);
    CLevelUpWindow* window = openWindow(2);
    wait(0.3f);
    CLevelUpWindowLayer* layout = window->getLayout();
    // Converts two opposite corners to world space, so nodes with different parents and scales can
    // be compared. The minimum and the absolute difference keep the rectangle valid if an axis is
    // flipped.
    const auto box = [](engine::Node* node)
    {
        const engine::Size size = node->getContentSize();
        const engine::Vec2 a = node->convertToWorldSpace(engine::Vec2::ZERO);
        const engine::Vec2 b = node->convertToWorldSpace(engine::Vec2(size.width, size.height));
        return engine::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
    };
    const engine::Rect panel = box(layout->getBackground());
    const engine::Rect caption = box(layout->getCMLabel());
    const engine::Rect button = box(layout->getCloseButton());
    const engine::Vec2 point = layout->getAdPoint();
    const engine::Rect ad(point.x - 180.0f, point.y - 150.0f, 360.0f, 300.0f);

    const float captionToAd = caption.getMinY() - ad.getMaxY();
    EXPECT_GE(captionToAd, 4.0f) << "the caption touches the rectangle";
    EXPECT_LE(captionToAd, 24.0f) << "a band between the caption and the rectangle";
    EXPECT_GE(ad.getMinY() - panel.getMinY(), 16.0f) << "the rectangle reaches the panel's rim";
    EXPECT_LE(ad.getMinY() - panel.getMinY(), 64.0f) << "a band under the rectangle";
    EXPECT_GE(ad.getMinX(), panel.getMinX() + 16.0f);
    EXPECT_LE(ad.getMaxX(), panel.getMaxX() - 16.0f);
    EXPECT_GE(button.getMinY() - caption.getMaxY(), 16.0f) << "the caption crowds the close button";
    // What the compact panel keeps (its top 42 %) holds the close button and not the caption.
    const float compactBottom =
        panel.getMaxY() - panel.size.height * CLevelUpWindowLayer::kCompactHeightRatio;
    // A panel from y 100 to 600 would keep 0.42 * 500 = 210 and end at 390 when compact. The
    // button must lie above that line and the caption below it, or the compact panel would cut off
    // the one or show the other.
    EXPECT_GE(button.getMinY() - compactBottom, 12.0f);
    EXPECT_LE(caption.getMaxY(), compactBottom);
}

TEST_F(LevelUpTest, TapsOnThePanelKeepItOpenAndTapsOutsideCloseItOnce)
{
    CLevelUpWindow* window = openWindow(3);
    // During the scale-in a tap outside does nothing.
    tap(320, 8);
    wait(0.3f);
    EXPECT_EQ(window->getParent(), scene);
    // The panel itself (background) keeps the window open.
    tap(320, 700);
    wait(0.3f);
    EXPECT_EQ(window->getParent(), scene);
    EXPECT_EQ(closes, 0);
    // Two quick taps outside: closed once.
    tap(320, 8);
    tap(320, 8);
    // Checked before any time passes: the ad is taken down as the closing starts, not when the
    // window has gone.
    EXPECT_TRUE(ads.has("rect off"));
    wait(0.3f);
    EXPECT_EQ(window->getParent(), nullptr);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(sound->count(0), 1);
}

TEST_F(LevelUpTest, CloseButtonClosesAndOnlyTheFirstCloseOfASaveBringsTalkFour)
{
    CLevelUpWindow* first = openWindow(3);
    wait(0.3f);
    const engine::Vec2 button =
        first->getLayout()->getCloseButton()->convertToWorldSpaceAR(engine::Vec2::ZERO);
    // The button's place is read after the slide has ended; earlier the tap would aim at a point
    // it is still moving through.
    tap(button.x, button.y);
    wait(0.3f);
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(talks.talks, std::vector<unsigned>{4});

    CLevelUpWindow* second = openWindow(4);
    wait(0.3f);
    tap(320, 8);
    wait(0.3f);
    EXPECT_EQ(second->getParent(), nullptr);
    EXPECT_EQ(closes, 2);
    // Still the single entry from the first window: the second close, made by a tap outside, adds
    // no talk.
    EXPECT_EQ(talks.talks, std::vector<unsigned>{4});
}

class RankUpTest : public LevelUpTest
{
protected:
    // Level 1 is enough for a village to count as revived, and the rank-up show draws its
    // villagers from such villages.
    static void reviveVillages(std::initializer_list<uint32_t> ids)
    {
        for (uint32_t id : ids)
        {
            CSavedataUtility::sharedSavedataVillage()->setLevel(id, 1);
        }
    }

    static std::vector<CMovableCharacter*> villagers(engine::Node* panel)
    {
        std::vector<CMovableCharacter*> found;
        for (engine::Node* child : panel->getChildren())
        {
            if (auto* villager = dynamic_cast<CMovableCharacter*>(child))
            {
                found.push_back(villager);
            }
        }
        return found;
    }
};

TEST_F(RankUpTest, PanelGrowsWithTheRankAndVillagersMarchInRows)
{
    // Rank 1 gives 252 and rank 2 gives 284 below, so a rank adds 32. Places are 64 apart and
    // centred on x 320: a row of 8 starts at 320 - 3.5 * 64 = 96 and ends at 544, a row of 9
    // starts at 320 - 4 * 64 = 64 and has its fifth villager at 320.
    EXPECT_FLOAT_EQ(CRankUpEffect::panelHeight(1), 252.0f);
    EXPECT_EQ(CRankUpEffect::rowCount(0), 9u);
    EXPECT_EQ(CRankUpEffect::rowCount(1), 8u);
    EXPECT_FLOAT_EQ(CRankUpEffect::villagerPlace(0, 8, 1, 284.0f).x, 96.0f);
    EXPECT_FLOAT_EQ(CRankUpEffect::villagerPlace(7, 8, 1, 284.0f).x, 544.0f);
    EXPECT_FLOAT_EQ(CRankUpEffect::villagerPlace(4, 9, 0, 284.0f).x, 320.0f);

    reviveVillages({1, 2});
    CRankUpEffect* effect = CRankUpEffect::create();
    scene->addChild(effect);
    effect->play(2, nullptr);
    engine::ui::Scale9Sprite* panel = effect->getPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FLOAT_EQ(panel->getContentSize().height, 284.0f);
    const std::vector<CMovableCharacter*> marching = villagers(panel);
    // Two rows, 9 + 8. Index 9 is therefore the first villager of the second row.
    ASSERT_EQ(marching.size(), 17u);
    // They start one screen to the right, facing left, and walk in at 2.5 times the speed.
    EXPECT_FLOAT_EQ(marching[0]->getPositionX(), 64.0f + 640.0f);
    EXPECT_EQ(marching[0]->getDirection(), CCharacter::kLeft);
    EXPECT_FLOAT_EQ(marching[0]->mSpeedRate, 2.5f);
    // The march covers 640 at 375 per second, about 1.71 seconds; the 0.05 makes sure the last
    // step is done. On arrival the villagers turn to face down.
    wait(640.0f / 375.0f + 0.05f);
    EXPECT_FLOAT_EQ(marching[0]->getPositionX(), 64.0f);
    EXPECT_FLOAT_EQ(marching[9]->getPositionX(), 96.0f);
    EXPECT_FLOAT_EQ(marching[9]->getPositionY(), 284.0f - 166.0f - 32.0f);
    EXPECT_EQ(marching[0]->getDirection(), CCharacter::kDown);
}

TEST_F(RankUpTest, RankLabelSoundsFireworksAndOneCompletionAfterSevenSeconds)
{
    reviveVillages({1});
    CRankUpEffect* effect = CRankUpEffect::create();
    scene->addChild(effect);
    effect->retain();
    int done = 0;
    effect->play(1, [&done] { ++done; });
    frames(1);
    // A tap during the show must not cut it short; the times checked below stay the same.
    tap(320, 550);
    wait(2.0f);
    // "RANK 1": five sounding letters (the blank is silent).
    EXPECT_EQ(sound->count(4), 5);
    EXPECT_EQ(sound->count(14), 0);
    wait(3.0f);
    EXPECT_EQ(sound->count(14), 4);
    wait(2.0f);
    // Seven seconds have been waited by now, 2 + 3 + 2, and the callback is still due. It has to
    // come within the next 0.2.
    EXPECT_EQ(done, 0);
    wait(0.2f);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(effect->getParent(), nullptr);
    effect->release();
}

// Counts on save data that starts without a revived village, so nothing is revived here. The show
// still runs its full length and reports its end.
TEST_F(RankUpTest, NoRevivedVillageMeansNoVillagersAndNoFault)
{
    CRankUpEffect* effect = CRankUpEffect::create();
    scene->addChild(effect);
    int done = 0;
    effect->play(3, [&done] { ++done; });
    EXPECT_TRUE(villagers(effect->getPanel()).empty());
    // The effect is not retained here and leaves the scene when it completes, so it must not be
    // touched after this wait.
    wait(7.2f);
    EXPECT_EQ(done, 1);
}

} // namespace
