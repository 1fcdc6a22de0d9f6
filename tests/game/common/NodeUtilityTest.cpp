/*
 * Checks helpers that swap sprite frames, pick random points, make labels and write images, using
 * the UI test fixture for a running engine. The helpers that write files finish their work in the
 * frame loop, so that test runs a frame before it looks for a result; the others are checked right
 * after the call.
 */
#include "game/ui/UiTestSupport.h"

#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/text/Label.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/common/NodeUtility.h"
#include "game/common/Utility.h"

#include <gtest/gtest.h>

namespace
{

using NodeUtilityTest = uitest::UiTest;

TEST_F(NodeUtilityTest, SpriteFramesAreSwappedByName)
{
    engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName("icon_tap_1.png");
    ASSERT_NE(sprite, nullptr);
    setSpriteFrameByName(sprite, "icon_tap_2.png");
    // Rectangles are compared, so it does not matter which SpriteFrame object the sprite hands
    // back.
    EXPECT_TRUE(sprite->getSpriteFrame()->getRect().equals(
        engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("icon_tap_2.png")->getRect()));
    // An unknown name leaves the frame as it was.
    setSpriteFrameByName(sprite, "no_such_frame.png");
    EXPECT_TRUE(sprite->getSpriteFrame()->getRect().equals(
        engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("icon_tap_2.png")->getRect()));
}

TEST_F(NodeUtilityTest, NineSliceKeepsItsSizeAcrossAFrameChange)
{
    engine::ui::Scale9Sprite* sprite =
        engine::ui::Scale9Sprite::createWithSpriteFrameName("window_normal.png");
    ASSERT_NE(sprite, nullptr);
    // Set before the swap, since this is the size the new frame must not replace with its own.
    sprite->setPreferredSize(engine::Size(300, 100));
    setScale9SpriteFrameByName(sprite, "window_rankup.png");
    EXPECT_EQ(sprite->getContentSize(), engine::Size(300, 100));
}

TEST_F(NodeUtilityTest, RandomPointStaysWithinTheRange)
{
    // A fixed seed gives the same 200 points on each run.
    seedRandom(7);
    // A range of 0 leaves just the centre.
    EXPECT_EQ(getRandomPointAround(engine::Vec2(12, -5), 0.0f), engine::Vec2(12, -5));
    for (int i = 0; i < 200; ++i)
    {
        const engine::Vec2 p = getRandomPointAround(engine::Vec2(100, 200), 10.0f);
        EXPECT_GE(p.x, 90.0f);
        EXPECT_LE(p.x, 110.0f);
        EXPECT_GE(p.y, 190.0f);
        EXPECT_LE(p.y, 210.0f);
    }
}

TEST_F(NodeUtilityTest, BitmapFontLabelsInBothFontsCentred)
{
    engine::Label* regular = createBitmapFontLabel("LEVEL UP!", false);
    engine::Label* alternate = createBitmapFontLabel("LEVEL UP!", true);
    ASSERT_NE(regular, nullptr);
    ASSERT_NE(alternate, nullptr);
    EXPECT_EQ(regular->getString(), "LEVEL UP!");
    EXPECT_EQ(alternate->getString(), "LEVEL UP!");
    // The flag picks the font file, so the paths must differ while text and alignment agree.
    EXPECT_NE(regular->getBMFontFilePath(), alternate->getBMFontFilePath());
    EXPECT_EQ(regular->getTextAlignment(), engine::TextHAlignment::CENTER);
    EXPECT_EQ(alternate->getTextAlignment(), engine::TextHAlignment::CENTER);
}

TEST_F(NodeUtilityTest, TrueTypeLabelsAreLeftAndTopAligned)
{
    engine::Label* label = createTTFLabel("你好", 40);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "你好");
    EXPECT_EQ(label->getTextAlignment(), engine::TextHAlignment::LEFT);
    EXPECT_EQ(label->getVerticalAlignment(), engine::TextVAlignment::TOP);
}

TEST_F(NodeUtilityTest, LanguageCodeIsAlwaysNine)
{
    EXPECT_EQ(getLanguageCode(), 9);
}

TEST_F(NodeUtilityTest, ScreenshotIsWrittenWhenTheFrameRuns)
{
    runTestScene();
    const std::string path = engine::FileUtils::getInstance()->getWritablePath() + "screenshot.jpg";
    captureScreenshot();
    // The capture is finished by the frame loop, so the file can be looked for after this step.
    frames(1);
    EXPECT_TRUE(engine::FileUtils::getInstance()->isFileExist(path));

    renderImageToFile("no_such_image.png");
    frames(1);
    // An image that cannot be found must leave no file behind, even after a frame.
    EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist(
        engine::FileUtils::getInstance()->getWritablePath() + "no_such_image.png"));
    // The output goes to the writable path under the image's own name.
    renderImageToFile("particle_dot.png");
    frames(1);
    EXPECT_TRUE(engine::FileUtils::getInstance()->isFileExist(
        engine::FileUtils::getInstance()->getWritablePath() + "particle_dot.png"));
}

} // namespace
