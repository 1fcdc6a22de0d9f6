/*
 * Drives game characters through a test scene and checks which sheet frame their sprite shows as
 * time passes. The fixture names a shown frame by its row, which stands for the direction, and its
 * step, so the tests read as sequences such as 3_0, 3_1. Time is advanced by stepping frames, and
 * one frame is often run first so a new animation shows its start before the clock moves on.
 * Walking is tested both by its direction and duration functions and through the frame loop.
 */
#include "game/ui/UiTestSupport.h"

#include "engine/actions/ActionManager.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/character/CMovableCharacter.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

class CharacterTest : public uitest::UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // An ASSERT that fails in the base SetUp() returns from that function alone, so this one
        // must stop by itself.
        if (HasFatalFailure())
            return;
        scene = runTestScene();
    }

    static engine::SpriteFrame* frame(unsigned id, unsigned row, unsigned step)
    {
        return engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(
            "chara_" + std::to_string(id) + "_" + std::to_string(row) + "_" + std::to_string(step) + ".png");
    }

    // The frame the sprite shows, as "row_step" of character `id`; "?" for a frame of no step of it.
    static std::string shown(CCharacter* character, unsigned id)
    {
        // Frames are matched by texture and rectangle, not by pointer. Rows are searched from 0,
        // and the first match wins.
        engine::SpriteFrame* current = character->getSprite()->getSpriteFrame();
        for (unsigned row = 0; row < 4; ++row)
        {
            for (unsigned step = 0; step < 3; ++step)
            {
                engine::SpriteFrame* candidate = frame(id, row, step);
                if (candidate != nullptr && current != nullptr &&
                    candidate->getRect().equals(current->getRect()) &&
                    candidate->getTexture() == current->getTexture())
                {
                    return std::to_string(row) + "_" + std::to_string(step);
                }
            }
        }
        return "?";
    }

    uitest::TestScene* scene = nullptr;
};

TEST_F(CharacterTest, StartsFacingDownWithItsOwnFramesFourTimesLarger)
{
    CCharacter* character = CCharacter::createWithID(12);
    ASSERT_NE(character, nullptr);
    scene->addChild(character);
    frames(1);
    EXPECT_EQ(character->getDirection(), CCharacter::kDown);
    EXPECT_EQ(shown(character, 12), "3_0");
    EXPECT_FLOAT_EQ(character->getSprite()->getScale(), 4.0f);
    EXPECT_FLOAT_EQ(character->getSpriteHeight(), character->getSprite()->getContentSize().height * 4.0f);
    // Steps 0, 1, 2, 1 at 0.25 s each.
    const char* const cycle[] = {"3_1", "3_2", "3_1", "3_0"};
    for (const char* expected : cycle)
    {
        app->stepFrames(1, 0.25);
        EXPECT_EQ(shown(character, 12), expected);
    }
}

TEST_F(CharacterTest, SameDirectionKeepsTheCycleGoing)
{
    CCharacter* character = CCharacter::createWithID(12);
    scene->addChild(character);
    character->setDirection(CCharacter::kLeft);
    frames(1);
    app->stepFrames(1, 0.25);
    EXPECT_EQ(shown(character, 12), "2_1");
    // Restarting here would lose the progress: the next quarter second must lead to step 2, not
    // back to an earlier one.
    character->setDirection(CCharacter::kLeft);
    app->stepFrames(1, 0.25);
    EXPECT_EQ(shown(character, 12), "2_2");
}

TEST_F(CharacterTest, StopShowsTheStandingPoseAndClearsTheDirection)
{
    CCharacter* character = CCharacter::createWithID(12);
    scene->addChild(character);
    character->setDirection(CCharacter::kLeft);
    app->stepFrames(1, 0.5);
    character->stopAnimation();
    EXPECT_EQ(character->getDirection(), CCharacter::kNone);
    // The standing pose is step 1 of the row faced before the stop.
    EXPECT_EQ(shown(character, 12), "2_1");
    app->stepFrames(4, 0.25);
    EXPECT_EQ(shown(character, 12), "2_1");
    // The same direction as before the stop, yet the steps begin anew, because stopping set the
    // direction to kNone.
    character->setDirection(CCharacter::kLeft);
    EXPECT_EQ(character->getDirection(), CCharacter::kLeft);
    frames(1);
    EXPECT_EQ(shown(character, 12), "2_0");
}

TEST_F(CharacterTest, SpinTurnsClockwiseEveryTenthOfASecond)
{
    CCharacter* character = CCharacter::createWithID(12);
    scene->addChild(character);
    character->playRotationAnimation();
    EXPECT_EQ(character->getDirection(), CCharacter::kNone);
    frames(1);
    std::vector<std::string> seen{shown(character, 12)};
    for (int i = 0; i < 4; ++i)
    {
        app->stepFrames(1, 0.1);
        seen.push_back(shown(character, 12));
    }
    // Rows 0, 1, 3, 2 are up, right, down and left. Four turns of 0.1 s come back to the first.
    EXPECT_EQ(seen, (std::vector<std::string>{"0_1", "1_1", "3_1", "2_1", "0_1"}));
    // A direction after the spin always starts its steps.
    character->setDirection(CCharacter::kDown);
    frames(1);
    EXPECT_EQ(shown(character, 12), "3_0");
}

TEST_F(CharacterTest, WalkFacesTheWayAndTakesDistanceOverSpeed)
{
    struct Case
    {
        engine::Vec2 target;
        float rate;
        unsigned direction;
        float seconds;
    };
    // At rate 1 the speed is 150 units a second: 300 units take 2 s, and 2.5 times the rate makes
    // it 0.8 s. (100, 100) is 141.42 long, so 0.9428 s. On an exact diagonal the vertical
    // direction wins.
    const Case cases[] = {
        {engine::Vec2(300, 0), 1.0f, CCharacter::kRight, 2.0f},
        {engine::Vec2(300, 0), 2.5f, CCharacter::kRight, 0.8f},
        {engine::Vec2(100, 100), 1.0f, CCharacter::kUp, 0.9428f},
        {engine::Vec2(-100, -100), 1.0f, CCharacter::kDown, 0.9428f},
        {engine::Vec2(0, -50), 1.0f, CCharacter::kDown, 0.3333f},
        {engine::Vec2(-60, 10), 1.0f, CCharacter::kLeft, 0.4055f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.target.x << "," << c.target.y << " x" << c.rate);
        EXPECT_EQ(CMovableCharacter::directionOf(c.target), c.direction);
        EXPECT_NEAR(CMovableCharacter::walkSeconds(c.target, c.rate), c.seconds, 1e-3);
    }

    // Through the frame loop: a walk to (300, 0) at factor 1 faces right, shows the right row and arrives
    // after 2 s, once.
    CMovableCharacter* walker = CMovableCharacter::createWithID(12);
    scene->addChild(walker);
    int arrivals = 0;
    walker->walkTo(engine::Vec2(300, 0), [&arrivals] { ++arrivals; });
    EXPECT_EQ(walker->getDirection(), CCharacter::kRight);
    frames(1);
    app->stepFrames(1, 0.25);
    EXPECT_EQ(shown(walker, 12), "1_1");
    // With the quarter second above, 1.75 s of the 2 s walk have passed, so about 262.5 units; the
    // tolerance covers the frame run before.
    app->stepFrames(6, 0.25);
    EXPECT_NEAR(walker->getPositionX(), 300.0f * 1.75f / 2.0f, 4.0f);
    EXPECT_EQ(arrivals, 0);
    // Half a second more passes the end. The position must stop at the target, and the callback
    // must not run twice.
    app->stepFrames(2, 0.25);
    EXPECT_FLOAT_EQ(walker->getPositionX(), 300.0f);
    EXPECT_EQ(arrivals, 1);
    // The steps go on after arriving.
    EXPECT_EQ(walker->getDirection(), CCharacter::kRight);
}

// A steady walking frame (moves and step animations of a crowd) allocates nothing.
TEST_F(CharacterTest, WalkingCrowdAllocatesNothingPerFrame)
{
    // Without a working counter the count of 0 would prove nothing.
    ASSERT_TRUE(qxtest::AllocationCounter::available());
    for (int i = 0; i < 100; ++i)
    {
        CMovableCharacter* walker = CMovableCharacter::createWithID(1 + static_cast<unsigned>(i % 6));
        walker->setPosition(static_cast<float>(i * 6), 100.0f);
        scene->addChild(walker);
        // About 100000 units at 150 a second take some 11 minutes, so no walker arrives during the
        // measured 2 s.
        walker->walkTo(engine::Vec2(static_cast<float>(i * 6), 100000.0f), nullptr);
    }
    frames(3);
    engine::ActionManager* actions = engine::Director::getInstance()->getActionManager();
    qxtest::AllocationCounter counter;
    for (int i = 0; i < 120; ++i)
    {
        // Updates the actions alone, so drawing stays out of the count. 2 s cover two full step
        // cycles of 1 s.
        actions->update(1.0f / 60.0f);
    }
    EXPECT_EQ(counter.count(), 0);
}

TEST_F(CharacterTest, MissingFramesBorrowCharacterOne)
{
    CCharacter* character = CCharacter::createWithID(9999);
    ASSERT_NE(character, nullptr);
    scene->addChild(character);
    frames(1);
    EXPECT_EQ(shown(character, 1), "3_0");
}

// The rendered figure: its pixels stand where the node is, four times the frame's size.
TEST_F(CharacterTest, RendersTheFigureAtItsPlace)
{
    CCharacter* character = CCharacter::createWithID(12);
    character->setPosition(200, 300);
    scene->addChild(character);
    frames(2);
    const engine::Size size = character->getSprite()->getContentSize() * 4.0f;
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(app->readPixels(static_cast<int>(200 - size.width / 2),
                                static_cast<int>(300 - size.height / 2), static_cast<int>(size.width),
                                static_cast<int>(size.height), pixels));
    int drawn = 0;
    // Four bytes make a pixel. A colour sum over 30 counts as drawn, and more than a fifth of the
    // rectangle must be.
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
    {
        drawn += (pixels[i] + pixels[i + 1] + pixels[i + 2]) > 30 ? 1 : 0;
    }
    EXPECT_GT(drawn, static_cast<int>(pixels.size() / 4 / 5));
    // Nothing beside it.
    ASSERT_TRUE(app->readPixels(400, 300, 40, 40, pixels));
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
    {
        ASSERT_LT(pixels[i] + pixels[i + 1] + pixels[i + 2], 30);
    }
}

} // namespace
