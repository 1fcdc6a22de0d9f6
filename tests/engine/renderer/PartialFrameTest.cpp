#include "engine/controls/ScrollView.h"
#include "engine/controls/TableView.h"
#include "engine/controls/TableViewCell.h"
#include "engine/core/EventListenerCustom.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/renderer/FrameDamage.h"
#include "FootprintRectangle.h"
#include "StripedTexture.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/WorkCounter.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Layer.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/TMXTiledMap.h"
#include "engine/text/Label.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/Scale9Sprite.h"
#include "support/HeadlessApp.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using engine::Color3B;
using engine::Color4B;
using engine::Color4F;
using engine::Director;
using engine::FrameDamage;
using engine::PixelBox;
using engine::Vec2;

// --- FrameDamage on its own: lists of commands given by key and box ---------------------------------------

struct Command
{
    uint64_t key;
    float x0, y0, x1, y1; // window pixels
    bool opaque = false;  // paints its rectangle over whatever is below
};

class Damage : public testing::Test
{
protected:
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 100;

    // One frame of those commands, under the 2D projection of the window (pixels to clip space). The
    // commands of `later` are described after the boxes are chosen, as a later render's are; their boxes
    // go into `redrawn`.
    const std::vector<PixelBox>& frame(const std::vector<Command>& commands, bool kept = true,
                                       uint64_t state = 0, const std::vector<Command>& later = {})
    {
        engine::Mat4 projection;
        engine::Mat4::createOrthographicOffCenter(0, static_cast<float>(width), 0, static_cast<float>(height),
                                                  -1, 1, &projection);
        const int viewport[4] = {0, 0, width, height};
        damage.beginFrame(projection, viewport, width, height, state);
        describe(commands);
        boxes = damage.finishFrame(kept);
        describe(later);
        redrawn = damage.endFrame();
        return boxes;
    }

    void describe(const std::vector<Command>& commands)
    {
        for (const Command& command : commands)
        {
            engine::DrawFootprint& footprint = damage.beginCommand();
            if (command.key == kUnknown)
            {
                footprint.markUnknown();
            }
            footprint.mixValue(command.key);
            rendertest::addRectangle(footprint, command.x0, command.y0, command.x1, command.y1, command.opaque);
            damage.endCommand();
        }
    }

    static bool disjoint(const std::vector<PixelBox>& boxes)
    {
        for (size_t i = 0; i < boxes.size(); ++i)
        {
            for (size_t j = i + 1; j < boxes.size(); ++j)
            {
                if (boxes[i].intersects(boxes[j]))
                {
                    return false;
                }
            }
        }
        return true;
    }

    static int64_t coveredArea(const std::vector<PixelBox>& boxes)
    {
        int64_t area = 0;
        for (const PixelBox& box : boxes)
        {
            area += box.area();
        }
        return area;
    }

    static bool covers(const std::vector<PixelBox>& boxes, int x, int y)
    {
        for (const PixelBox& box : boxes)
        {
            if (x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1)
            {
                return true;
            }
        }
        return false;
    }

    // The frame before, the frame now, pixels that must be redrawn, pixels that need not be.
    struct Case
    {
        const char* name;
        std::vector<Command> before;
        std::vector<Command> now;
        std::vector<std::pair<int, int>> redrawn;
        std::vector<std::pair<int, int>> left;
    };
    // After the frame before, the frame now redraws the first pixels and not the others.
    void expectRedrawn(const Case& c)
    {
        SCOPED_TRACE(c.name);
        damage.forget();
        frame(c.before);
        const std::vector<PixelBox> redrawn = frame(c.now);
        for (const auto& [x, y] : c.redrawn)
        {
            EXPECT_TRUE(covers(redrawn, x, y)) << x << "," << y;
        }
        for (const auto& [x, y] : c.left)
        {
            EXPECT_FALSE(covers(redrawn, x, y)) << x << "," << y;
        }
    }

    static constexpr uint64_t kUnknown = ~uint64_t{0};
    int width = kWidth;
    int height = kHeight;
    FrameDamage damage;
    std::vector<PixelBox> boxes;
    std::vector<PixelBox> redrawn;
};

TEST_F(Damage, TheFirstFrameAndFramesNotKeptAreWhole)
{
    const std::vector<Command> commands = {{1, 10, 10, 20, 20}};
    frame(commands);
    EXPECT_TRUE(damage.drawsWhole());
    EXPECT_TRUE(frame(commands).empty()) << "the same commands again change nothing";
    frame(commands, false);
    EXPECT_TRUE(damage.drawsWhole());
}

TEST_F(Damage, WholeWhenTheStateAnUnknownCommandOrTheFrameBeforeSaySo)
{
    const std::vector<Command> commands = {{1, 10, 10, 20, 20}, {2, 50, 50, 60, 60}};
    frame(commands);
    frame(commands, true, 7);
    EXPECT_TRUE(damage.drawsWhole()) << "another state";
    EXPECT_TRUE(frame(commands, true, 7).empty());

    std::vector<Command> withUnknown = commands;
    withUnknown.push_back({kUnknown, 0, 0, 1, 1});
    frame(withUnknown, true, 7);
    EXPECT_TRUE(damage.drawsWhole()) << "a command that cannot say what it draws";
    frame(withUnknown, true, 7);
    EXPECT_TRUE(damage.drawsWhole()) << "still there";
    frame(commands, true, 7);
    EXPECT_TRUE(damage.drawsWhole()) << "the frame before was unknown";
    EXPECT_TRUE(frame(commands, true, 7).empty());

    damage.forget();
    frame(commands, true, 7);
    EXPECT_TRUE(damage.drawsWhole()) << "forgotten";
}

TEST_F(Damage, ChangedCommandsRedrawTheirOldAndNewPlaces)
{
    const std::vector<Case> cases = {
        {"moved",
         {{1, 0, 0, 200, 100}, {2, 10, 10, 20, 20}, {3, 150, 60, 160, 70}},
         {{1, 0, 0, 200, 100}, {2, 30, 10, 40, 20}, {3, 150, 60, 160, 70}},
         {{15, 15}, {35, 15}},
         {{155, 65}, {100, 90}}},
        {"recoloured in place",
         {{1, 0, 0, 200, 100}, {2, 10, 10, 20, 20}},
         {{1, 0, 0, 200, 100}, {9, 10, 10, 20, 20}},
         {{15, 15}},
         {{100, 50}}},
        {"removed",
         {{1, 0, 0, 200, 100}, {2, 10, 10, 20, 20}, {3, 150, 60, 160, 70}},
         {{1, 0, 0, 200, 100}, {3, 150, 60, 160, 70}},
         {{15, 15}},
         {{155, 65}}},
        {"added",
         {{1, 0, 0, 200, 100}, {3, 150, 60, 160, 70}},
         {{1, 0, 0, 200, 100}, {2, 10, 10, 20, 20}, {3, 150, 60, 160, 70}},
         {{15, 15}},
         {{155, 65}}},
        // The same two commands in the other order blend otherwise where they overlap.
        {"reordered",
         {{1, 0, 0, 200, 100}, {2, 10, 10, 30, 30}, {3, 20, 20, 40, 40}, {4, 150, 60, 160, 70}},
         {{1, 0, 0, 200, 100}, {3, 20, 20, 40, 40}, {2, 10, 10, 30, 30}, {4, 150, 60, 160, 70}},
         {{25, 25}},
         {{155, 65}}},
        {"the background changed",
         {{1, 0, 0, 200, 100}, {2, 10, 10, 20, 20}},
         {{5, 0, 0, 200, 100}, {2, 10, 10, 20, 20}},
         {{0, 0}, {199, 99}, {15, 15}},
         {}},
    };
    for (const Case& c : cases)
    {
        expectRedrawn(c);
    }
}

TEST_F(Damage, WhatALaterOpaquePictureAlikeInBothFramesPaintsOverNeedsNoDrawing)
{
    // A small picture moves under part of a panel (an opaque rectangle, 60 to 140 by 20 to 80).
    const Command panel{7, 60, 20, 140, 80, true};
    const std::vector<Case> cases = {
        {"under the panel and beside it",
         {{1, 0, 0, 200, 100}, {2, 40, 40, 100, 60}, panel},
         {{1, 0, 0, 200, 100}, {2, 41, 40, 101, 60}, panel},
         {{45, 50}, {55, 45}},
         {{70, 50}, {95, 55}, {120, 30}}},
        {"wholly under it",
         {{1, 0, 0, 200, 100}, {2, 80, 40, 100, 60}, panel},
         {{1, 0, 0, 200, 100}, {2, 81, 40, 101, 60}, panel},
         {},
         {{90, 50}, {10, 10}}},
        {"the panel below the picture hides nothing",
         {{1, 0, 0, 200, 100}, panel, {2, 80, 40, 100, 60}},
         {{1, 0, 0, 200, 100}, panel, {2, 81, 40, 101, 60}},
         {{90, 50}},
         {{120, 30}}},
        {"a panel that moves hides nothing",
         {{1, 0, 0, 200, 100}, {2, 80, 40, 100, 60}, panel},
         {{1, 0, 0, 200, 100}, {2, 81, 40, 101, 60}, {7, 61, 20, 141, 80, true}},
         {{90, 50}, {60, 50}, {140, 50}},
         {{10, 10}}},
        {"a panel only in the frame before hides nothing",
         {{1, 0, 0, 200, 100}, {2, 80, 40, 100, 60}, panel},
         {{1, 0, 0, 200, 100}, {2, 81, 40, 101, 60}},
         {{90, 50}, {120, 30}},
         {{10, 10}}},
        {"a picture that goes from under it",
         {{1, 0, 0, 200, 100}, {2, 80, 40, 100, 60}, {3, 10, 10, 20, 20}, panel},
         {{1, 0, 0, 200, 100}, {3, 10, 10, 20, 20}, panel},
         {},
         {{90, 50}, {15, 15}}},
    };
    for (const Case& c : cases)
    {
        expectRedrawn(c);
    }
}

// A window's nine-slice panel drawn over an opaque background: its pieces, drawn one after another, fill a
// rectangle and hide as one what lies below them, its rim too; a whole frame is cut around the panel, not
// around the larger background, which hides nothing. Pieces that leave a gap hide only where one alone does;
// many smaller pictures drawn later leave the panel among those looked for.
TEST_F(Damage, PiecesThatFillARectangleHideAsOne)
{
    const Command background{1, 0, 0, 200, 100, true};
    const Command underRim{2, 43, 13, 60, 30};
    const std::vector<Command> pieces = {
        {10, 50, 20, 150, 80, true},  {11, 50, 80, 150, 90, true},  {12, 50, 10, 150, 20, true},
        {13, 40, 20, 50, 80, true},   {14, 150, 20, 160, 80, true}, {15, 40, 10, 50, 20, true},
        {16, 150, 10, 160, 20, true}, {17, 40, 80, 50, 90, true},   {18, 150, 80, 160, 90, true},
    };
    // A whole frame of those commands, its opaque pictures found.
    const auto describeWhole = [this](const std::vector<Command>& commands)
    {
        damage.endFrame();
        engine::Mat4 projection;
        engine::Mat4::createOrthographicOffCenter(0, kWidth, 0, kHeight, -1, 1, &projection);
        const int viewport[4] = {0, 0, kWidth, kHeight};
        damage.beginFrame(projection, viewport, kWidth, kHeight, 0);
        describe(commands);
        damage.finishFrame(false);
        return damage.findHiding();
    };
    std::vector<Command> commands = {background, underRim};
    commands.insert(commands.end(), pieces.begin(), pieces.end());
    ASSERT_TRUE(describeWhole(commands));
    EXPECT_TRUE(damage.hiddenIn(1, damage.whole()));
    EXPECT_FALSE(damage.hiddenIn(0, damage.whole()));
    std::vector<PixelBox> split;
    ASSERT_TRUE(damage.splitAroundHiding(split));
    EXPECT_EQ(split[0], (PixelBox{40, 10, 160, 90}));
    EXPECT_TRUE(disjoint(split));
    EXPECT_EQ(coveredArea(split), damage.whole().area());

    // Without one corner the rest fills no rectangle: the rim is not hidden, the middle still is.
    const Command underMiddle{3, 70, 40, 90, 60};
    commands = {background, underRim, underMiddle};
    commands.insert(commands.end(), pieces.begin(), pieces.end() - 1);
    ASSERT_TRUE(describeWhole(commands));
    EXPECT_FALSE(damage.hiddenIn(1, damage.whole()));
    EXPECT_TRUE(damage.hiddenIn(2, damage.whole()));

    // Many smaller pictures drawn after the panel (buttons on it) do not push it out of those looked for.
    commands = {background, underRim};
    commands.insert(commands.end(), pieces.begin(), pieces.end());
    for (int k = 0; k < 9; ++k)
    {
        const float x = 22.0f * static_cast<float>(k);
        commands.push_back({static_cast<uint64_t>(30 + k), x, 60, x + 20, 92, true});
    }
    ASSERT_TRUE(describeWhole(commands));
    EXPECT_TRUE(damage.hiddenIn(1, damage.whole()));
}

TEST_F(Damage, BoxesNeverOverlapAndStayFew)
{
    // Crosses scattered over a large frame, each a bar across and a bar up, moved by a pixel: the two bars'
    // boxes overlap but their union would take in far more, so they are cut apart, and the pieces, more
    // than the renderer takes, are joined until few remain. A pixel in two boxes would be blended twice.
    width = 1200;
    height = 900;
    constexpr int kCrosses = 30;
    std::vector<Command> before = {{1, 0, 0, 1200, 900}};
    std::vector<Command> now = before;
    for (int i = 0; i < kCrosses; ++i)
    {
        const float x = static_cast<float>(20 + (i * 373) % 1120);
        const float y = static_cast<float>(20 + (i * 241) % 820);
        const auto key = static_cast<uint64_t>(100 + 2 * i);
        before.push_back({key, x, y + 18, x + 40, y + 22});
        before.push_back({key + 1, x + 18, y, x + 22, y + 40});
        now.push_back({key, x + 1, y + 19, x + 41, y + 23});
        now.push_back({key + 1, x + 19, y + 1, x + 23, y + 41});
    }
    frame(before);
    const std::vector<PixelBox> chosen = frame(now);
    ASSERT_FALSE(chosen.empty());
    ASSERT_FALSE(damage.drawsWhole()) << "the changes are drawn in boxes";
    EXPECT_LE(chosen.size(), FrameDamage::kMaxBoxes);
    EXPECT_TRUE(disjoint(chosen));
    // Every pixel of every bar, where it was and where it is, is redrawn; a quarter of the frame is plenty
    // for that.
    for (const std::vector<Command>* list : {&before, &now})
    {
        for (size_t c = 1; c < list->size(); ++c)
        {
            const Command& bar = (*list)[c];
            for (int x = static_cast<int>(bar.x0); x < static_cast<int>(bar.x1); ++x)
            {
                for (int y = static_cast<int>(bar.y0); y < static_cast<int>(bar.y1); ++y)
                {
                    ASSERT_TRUE(covers(chosen, x, y)) << "bar " << c << " at " << x << "," << y;
                }
            }
        }
    }
    EXPECT_LT(coveredArea(chosen) * 4, int64_t{1200} * 900);
}

// Commands of a later render come after the boxes are chosen, and are drawn over the whole framebuffer:
// where they drew in the frame before is chosen from below, and where they draw now reaches the window.
TEST_F(Damage, WhereLaterCommandsDrewIsRedrawnAndWhereTheyDrawReachesTheWindow)
{
    const std::vector<Command> scene = {{1, 0, 0, 200, 100}, {2, 10, 10, 20, 20}};
    const Command late{50, 100, 40, 140, 80};
    frame(scene, true, 0, {late});
    EXPECT_TRUE(damage.drawsWhole());

    frame(scene, true, 0, {late});
    EXPECT_TRUE(covers(boxes, 120, 60)) << "a still later command is drawn again over a fresh below";
    EXPECT_FALSE(covers(boxes, 15, 15));

    frame(scene, true, 0, {{51, 100, 40, 140, 80}});
    EXPECT_TRUE(covers(boxes, 120, 60)) << "its picture changed";

    frame(scene, true, 0, {{51, 150, 40, 190, 80}});
    EXPECT_TRUE(covers(boxes, 120, 60)) << "where it was";
    EXPECT_FALSE(covers(boxes, 170, 60));
    EXPECT_TRUE(covers(redrawn, 120, 60));
    EXPECT_TRUE(covers(redrawn, 170, 60)) << "where it is";
    EXPECT_TRUE(disjoint(redrawn));

    // Over a change of the frame's own: each pixel in one box.
    frame({{1, 0, 0, 200, 100}, {2, 150, 50, 170, 70}}, true, 0, {{51, 140, 40, 180, 80}});
    EXPECT_TRUE(covers(redrawn, 175, 45));
    EXPECT_TRUE(covers(redrawn, 160, 60));
    EXPECT_TRUE(disjoint(redrawn));

    frame(scene, true, 0, {});
    EXPECT_TRUE(covers(boxes, 160, 60)) << "gone";
    EXPECT_TRUE(frame(scene, true, 0, {}).empty());
    EXPECT_TRUE(redrawn.empty());

    // One that cannot say where it draws: the whole frame reaches the window, and the next frame is whole.
    frame(scene, true, 0, {{kUnknown, 0, 0, 1, 1}});
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(redrawn.size(), 1u);
    EXPECT_EQ(redrawn[0], damage.whole());
    frame(scene, true, 0, {});
    EXPECT_TRUE(damage.drawsWhole());
}

TEST_F(Damage, PointsBehindTheEyeReachEverywhere)
{
    frame({{1, 10, 10, 20, 20}});
    engine::Mat4 projection;
    engine::Mat4::createOrthographicOffCenter(0, kWidth, 0, kHeight, -1, 1, &projection);
    const int viewport[4] = {0, 0, kWidth, kHeight};
    damage.beginFrame(projection, viewport, kWidth, kHeight, 0);
    engine::DrawFootprint& footprint = damage.beginCommand();
    footprint.mixValue(2);
    engine::Mat4 flat = engine::Mat4::IDENTITY;
    flat.m[15] = 0; // w = 0 for every point
    const float low[3] = {0, 0, 0};
    const float high[3] = {1, 1, 0};
    footprint.addBox(flat, low, high);
    damage.endCommand();
    EXPECT_GT(coveredArea(damage.finishFrame(true)), 0);
    ASSERT_EQ(damage.getCommandCount(), 1u);
    EXPECT_EQ(damage.getCommandBox(0), damage.whole());
}

// --- Real frames: a scene changed one way at a time, each frame drawn in part equal to the same drawn whole --

// Runs the scene, or replaces the one running.
void show(engine::Scene* scene)
{
    Director* director = Director::getInstance();
    if (director->getRunningScene() == nullptr)
    {
        director->runWithScene(scene);
    }
    else
    {
        director->replaceScene(scene);
    }
}

// 8 x 8 texels, checkered, half of them translucent.
engine::Texture2D* checkerTexture(uint8_t shade)
{
    std::vector<uint8_t> texels(8 * 8 * 4);
    for (int i = 0; i < 64; ++i)
    {
        const bool dark = ((i % 8) + (i / 8)) % 2 == 0;
        texels[i * 4 + 0] = dark ? shade : 250;
        texels[i * 4 + 1] = dark ? 40 : 200;
        texels[i * 4 + 2] = dark ? 90 : static_cast<uint8_t>(255 - shade);
        texels[i * 4 + 3] = dark ? 255 : 160; // half the texels blend
    }
    auto* texture = new engine::Texture2D();
    texture->initWithData(texels.data(), static_cast<ssize_t>(texels.size()),
                          engine::Texture2D::PixelFormat::RGBA8888, 8, 8, engine::Size(8, 8));
    texture->autorelease();
    return texture;
}

// Opaque texels in stripes: a sprite of it at full opacity draws without blending. With `clearCorners` its
// four corner texels are clear, as a rounded window frame's are.
engine::Texture2D* opaqueTexture(bool clearCorners = false)
{
    return qxtest::stripedTexture(
        [clearCorners](int x, int y) -> uint8_t
        { return clearCorners && (x == 0 || x == 7) && (y == 0 || y == 7) ? 0 : 255; });
}

// Scenes on a window of that size, whose frames are read back whole.
template <int Width, int Height> class FramesOfSize : public qxtest::HeadlessSceneTest
{
protected:
    static constexpr int kWidth = Width;
    static constexpr int kHeight = Height;
    FramesOfSize() : qxtest::HeadlessSceneTest(kWidth, kHeight) {}

    std::vector<uint8_t> readFrame()
    {
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(app->readPixels(0, 0, kWidth, kHeight, pixels));
        return pixels;
    }

    // Two frames read back, byte for byte; a failure tells how many bytes differ and the first pixel.
    static testing::AssertionResult sameFrame(const std::vector<uint8_t>& actual,
                                              const std::vector<uint8_t>& expected)
    {
        if (actual.size() != expected.size())
        {
            return testing::AssertionFailure()
                   << actual.size() << " bytes read, " << expected.size() << " expected";
        }
        size_t differing = 0;
        size_t first = 0;
        for (size_t i = actual.size(); i-- > 0;)
        {
            if (actual[i] != expected[i])
            {
                ++differing;
                first = i;
            }
        }
        if (differing == 0)
        {
            return testing::AssertionSuccess();
        }
        const size_t pixel = first / 4;
        return testing::AssertionFailure() << differing << " bytes differ, the first in pixel "
                                           << pixel % kWidth << "," << pixel / kWidth;
    }

    // The same frame drawn whole plainly, every command drawn whole (as QX_WHOLE_FRAMES=1): the reference
    // of every frame, as no part of it is left out. The frame after it is drawn whole.
    std::vector<uint8_t> drawPlainly()
    {
        engine::Director* director = engine::Director::getInstance();
        director->setFramesDrawnInPart(false);
        app->stepFrames(1);
        director->setFramesDrawnInPart(true);
        return readFrame();
    }

    // The same frame drawn whole twice: leaving out what opaque pictures hide, then plainly, with the pixels
    // each drew (the work counter counting) and whether they match.
    struct WholeFrames
    {
        int64_t lookedPixels = 0;
        int64_t plainPixels = 0;
        testing::AssertionResult sameBytes = testing::AssertionFailure();
    };
    WholeFrames drawWholeBothWays()
    {
        WholeFrames whole;
        engine::Director::getInstance()->getRenderer()->getScreenFrames().forget();
        app->stepFrames(1);
        whole.lookedPixels = engine::WorkCounter::getFrame().pixels;
        const std::vector<uint8_t> leftOut = readFrame();
        const std::vector<uint8_t> plain = drawPlainly();
        whole.plainPixels = engine::WorkCounter::getFrame().pixels;
        whole.sameBytes = sameFrame(leftOut, plain);
        return whole;
    }

    // Three small pictures drawn early, for a later opaque picture to hide.
    static void addPicturesBelow(engine::Scene* scene)
    {
        for (const Vec2& place : {Vec2(96, 128), Vec2(40, 240), Vec2(20, 60)})
        {
            engine::Sprite* below = engine::Sprite::createWithTexture(checkerTexture(30));
            below->setScale(2);
            below->setPosition(place);
            scene->addChild(below, 1);
        }
    }

    // Shows the scene with a picture over all at `overZ` and draws it whole both ways: the same bytes, and at
    // least `leftOut` pixels fewer when looking for what is hidden (exactly as many for none).
    void expectWholeFramesLeaveOut(engine::Scene* scene, int overZ, double leftOut)
    {
        engine::Sprite* over = engine::Sprite::createWithTexture(checkerTexture(200));
        over->setScale(3);
        over->setPosition(Vec2(90, 130));
        scene->addChild(over, overZ);
        show(scene);
        app->stepFrames(3);
        const WholeFrames whole = drawWholeBothWays();
        EXPECT_TRUE(whole.sameBytes);
        if (leftOut > 0)
        {
            EXPECT_GE(static_cast<double>(whole.plainPixels - whole.lookedPixels), leftOut);
        }
        else
        {
            EXPECT_EQ(whole.lookedPixels, whole.plainPixels);
        }
    }

    // Draws the frame just read (`drawn`) again whole, plainly and then as after the frames are forgotten
    // (leaving out what opaque pictures hide), and expects both alike to it; returns the plain one. The
    // frame after these is drawn in part again.
    std::vector<uint8_t> expectDrawnAsWhole(const std::vector<uint8_t>& drawn)
    {
        std::vector<uint8_t> plain = drawPlainly();
        EXPECT_TRUE(sameFrame(drawn, plain)) << "against the frame drawn whole plainly";
        engine::Director::getInstance()->getRenderer()->getScreenFrames().forget();
        app->stepFrames(1);
        EXPECT_TRUE(sameFrame(readFrame(), plain)) << "the frame drawn whole leaving out what is hidden";
        return plain;
    }
};

// Large enough that a few boxes cost less than the whole frame.
using PartialFrames = FramesOfSize<192, 256>;

struct World
{
    engine::LayerColor* background = nullptr;
    engine::Sprite* sprite = nullptr;
    engine::Sprite* other = nullptr;
    engine::Texture2D* texture = nullptr;
    engine::Label* label = nullptr;
    engine::DrawNode* drawing = nullptr;
    engine::LayerColor* panel = nullptr;
    engine::RenderTexture* canvas = nullptr;
    engine::Sprite* cover = nullptr; // opaque: drawn without blending
    engine::LayerColor* veil = nullptr; // clear: not drawn
};

TEST_F(PartialFrames, EveryChangeDrawsWhatAWholeFrameDraws)
{
    struct Change
    {
        const char* name;
        std::function<void(World&)> apply;
        bool drawnInPart; // in boxes, else whole
    };
    const std::vector<Change> changes = {
        {"a sprite moves by a fraction of a pixel",
         [](World& w) { w.sprite->setPosition(Vec2(30.4f, 40.7f)); }, true},
        {"a sprite moves across another", [](World& w) { w.sprite->setPosition(Vec2(60, 70)); }, true},
        {"a sprite moves partly under an opaque picture",
         [](World& w) { w.sprite->setPosition(Vec2(50, 165)); }, true},
        {"a sprite turns", [](World& w) { w.sprite->setRotation(30); }, true},
        {"a sprite's colour", [](World& w) { w.sprite->setColor(engine::Color3B(255, 120, 0)); }, true},
        {"a sprite's opacity", [](World& w) { w.other->setOpacity(90); }, true},
        {"texels of a texture change",
         [](World& w)
         {
             const uint8_t texels[4 * 4 * 4] = {255, 255, 255, 255, 0, 0, 0, 255, 255, 0, 255, 255, 0, 255, 0, 128};
             w.texture->updateWithData(texels, 2, 2, 2, 2);
         },
         true},
        {"a sprite hides", [](World& w) { w.other->setVisible(false); }, true},
        {"a sprite goes", [](World& w) { w.sprite->removeFromParent(); }, true},
        {"a sprite comes",
         [](World& w)
         {
             auto* sprite = engine::Sprite::createWithTexture(w.texture);
             sprite->setScale(2);
             sprite->setPosition(Vec2(20, 100));
             w.background->getParent()->addChild(sprite, 5);
         },
         true},
        {"two sprites swap their order", [](World& w) { w.sprite->setLocalZOrder(10); }, true},
        {"a label's text", [](World& w) { w.label->setString("神庙"); }, true},
        {"a label's colour", [](World& w) { w.label->setTextColor(Color4B(0, 255, 255, 255)); }, true},
        {"a label's shadow",
         [](World& w) { w.label->enableShadow(Color4B(0, 0, 0, 200), engine::Size(2, -2)); }, true},
        {"a drawing", [](World& w) { w.drawing->drawDot(Vec2(70, 20), 6, Color4F(0, 0, 1, 0.6f)); }, true},
        {"a drawing cleared", [](World& w) { w.drawing->clear(); }, true},
        {"a panel's colour", [](World& w) { w.panel->setColor(engine::Color3B(0, 90, 0)); }, true},
        {"a panel's size", [](World& w) { w.panel->setContentSize(engine::Size(50, 10)); }, true},
        {"a panel turns clear", [](World& w) { w.panel->setOpacity(0); }, true},
        {"a clear layer shows", [](World& w) { w.veil->setOpacity(90); }, true},
        {"the background's colour", [](World& w) { w.background->setColor(engine::Color3B(10, 10, 60)); },
         false},
        {"a picture drawn into a render texture",
         [](World& w)
         {
             w.canvas->beginWithClear(0.8f, 0.2f, 0.1f, 1.0f);
             w.canvas->end();
         },
         false},
    };

    Director* director = Director::getInstance();
    engine::ScreenFrames& frames = director->getRenderer()->getScreenFrames();
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.name);
        World w;
        engine::Scene* scene = engine::Scene::create();
        w.background = engine::LayerColor::create(Color4B(40, 30, 20, 255));
        scene->addChild(w.background);
        w.texture = checkerTexture(30);
        w.sprite = engine::Sprite::createWithTexture(w.texture);
        w.sprite->setScale(3);
        w.sprite->setPosition(Vec2(30, 40));
        scene->addChild(w.sprite, 2);
        w.other = engine::Sprite::createWithTexture(checkerTexture(200));
        w.other->setScale(4);
        w.other->setPosition(Vec2(40, 50));
        scene->addChild(w.other, 3);
        w.label = engine::Label::createWithTTF("神殿", "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", 14);
        w.label->setPosition(Vec2(48, 110));
        scene->addChild(w.label, 4);
        w.drawing = engine::DrawNode::create();
        w.drawing->drawDot(Vec2(75, 85), 5, Color4F(1, 1, 0, 0.5f));
        scene->addChild(w.drawing, 4);
        w.panel = engine::LayerColor::create(Color4B(200, 0, 0, 128), 30, 20);
        w.panel->setPosition(Vec2(60, 5));
        scene->addChild(w.panel, 1);
        w.veil = engine::LayerColor::create(Color4B(0, 0, 90, 0), 40, 30);
        w.veil->setPosition(Vec2(30, 60));
        scene->addChild(w.veil, 1);
        w.canvas = engine::RenderTexture::create(16, 16);
        w.canvas->beginWithClear(0.1f, 0.3f, 0.9f, 1.0f);
        w.canvas->end();
        w.canvas->setPosition(Vec2(80, 40));
        scene->addChild(w.canvas, 1);
        w.cover = engine::Sprite::createWithTexture(opaqueTexture());
        w.cover->setScale(4);
        w.cover->setPosition(Vec2(60.4f, 170.7f));
        scene->addChild(w.cover, 4);

        show(scene);
        // The first frames are whole; a frame with nothing changed draws nothing.
        app->stepFrames(3);
        app->stepFrames(1);
        ASSERT_TRUE(frames.getRedrawnBoxes().empty())
            << "a still scene redrew " << frames.getRedrawnBoxes().size() << " boxes, the first "
            << frames.getRedrawnBoxes()[0].x0 << "," << frames.getRedrawnBoxes()[0].y0 << " to "
            << frames.getRedrawnBoxes()[0].x1 << "," << frames.getRedrawnBoxes()[0].y1;

        change.apply(w);
        app->stepFrames(1);
        const std::vector<PixelBox> boxes = frames.getRedrawnBoxes();
        const PixelBox all{0, 0, kWidth, kHeight};
        const bool whole = boxes.size() == 1 && boxes[0] == all;
        EXPECT_FALSE(boxes.empty()) << "the change was not seen";
        EXPECT_EQ(whole, !change.drawnInPart);
        SCOPED_TRACE(whole ? "drawn whole" : "drawn in part");
        expectDrawnAsWhole(readFrame());
        const std::vector<PixelBox> after = frames.getRedrawnBoxes();
        EXPECT_TRUE(after.size() == 1 && after[0] == all) << "forgotten frames are whole";
    }
}

TEST_F(PartialFrames, AChangeWhollyUnderAnOpaquePictureDrawsNothing)
{
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(engine::LayerColor::create(Color4B(40, 30, 20, 255)));
    engine::Sprite* below = engine::Sprite::createWithTexture(checkerTexture(30));
    below->setPosition(Vec2(48, 64));
    scene->addChild(below, 1);
    engine::Sprite* cover = engine::Sprite::createWithTexture(opaqueTexture());
    cover->setScale(5);
    cover->setPosition(Vec2(48.3f, 63.6f));
    scene->addChild(cover, 2);
    Director* director = Director::getInstance();
    engine::ScreenFrames& frames = director->getRenderer()->getScreenFrames();
    show(scene);
    app->stepFrames(3);
    below->setColor(engine::Color3B(0, 255, 0));
    below->setPositionX(49.5f);
    app->stepFrames(1);
    EXPECT_TRUE(frames.getRedrawnBoxes().empty());
    expectDrawnAsWhole(readFrame());

    // Turned, the picture hides nothing it can be sure of.
    cover->setRotation(10);
    app->stepFrames(1);
    below->setPositionX(48.5f);
    app->stepFrames(1);
    EXPECT_FALSE(frames.getRedrawnBoxes().empty());
}

// A picture drawn after the scene by a later render of the frame, as a video view draws its frames: each
// frame drawn in part shows what the same frame drawn whole shows, whether the picture, the scene below it,
// or both change.
TEST_F(PartialFrames, ALaterRenderShowsItsPictureInItsOwnFrame)
{
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(engine::LayerColor::create(Color4B(40, 30, 20, 255)));
    engine::Sprite* below = engine::Sprite::createWithTexture(checkerTexture(30));
    below->setScale(3);
    below->setPosition(Vec2(40, 60));
    scene->addChild(below, 1);
    // Shown later: an opaque panel of the scene, large enough that what it hides is left out, under the
    // later picture, which is drawn after it and so never hidden by it.
    engine::Sprite* panel = engine::Sprite::createWithTexture(opaqueTexture());
    panel->setScale(14);
    panel->setPosition(Vec2(120, 180));
    panel->setVisible(false);
    scene->addChild(panel, 2);
    engine::Texture2D* texture = checkerTexture(200);
    engine::Sprite* late = engine::Sprite::createWithTexture(texture);
    late->retain();
    late->setScale(4);
    late->setPosition(Vec2(120, 180));
    bool lateShown = true;
    Director* director = Director::getInstance();
    engine::Renderer* renderer = director->getRenderer();
    engine::ScreenFrames& frames = renderer->getScreenFrames();
    engine::EventListenerCustom* listener = director->getEventDispatcher()->addCustomEventListener(
        Director::EVENT_AFTER_VISIT,
        [&](engine::EventCustom*)
        {
            if (lateShown)
            {
                late->visit(renderer, engine::Mat4::IDENTITY, 0);
            }
        });
    show(scene);
    app->stepFrames(3);

    struct Step
    {
        const char* name;
        std::function<void()> apply;
    };
    const std::vector<Step> steps = {
        {"nothing changes", [] {}},
        {"its texels change",
         [&]
         {
             const uint8_t texels[2 * 2 * 4] = {255, 255, 255, 255, 0, 0,   0, 255,
                                                255, 0,   255, 90,  0, 255, 0, 128};
             texture->updateWithData(texels, 1, 1, 2, 2);
         }},
        {"its colour changes", [&] { late->setColor(engine::Color3B(255, 120, 0)); }},
        {"it moves away", [&] { late->setPosition(Vec2(150, 40)); }},
        {"it moves over a picture of the scene that moves",
         [&]
         {
             late->setPosition(Vec2(45, 65));
             below->setPosition(Vec2(50, 70));
         }},
        {"the scene below it changes", [&] { below->setColor(engine::Color3B(0, 200, 90)); }},
        {"it hides", [&] { lateShown = false; }},
        {"it shows again elsewhere",
         [&]
         {
             lateShown = true;
             late->setPosition(Vec2(100, 200));
         }},
        {"it lies over an opaque panel of the scene",
         [&]
         {
             panel->setVisible(true);
             late->setPosition(Vec2(120, 180));
         }},
        {"the panel moves under it", [&] { panel->setPositionX(117); }},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        step.apply();
        app->stepFrames(1);
        const std::vector<uint8_t> drawnWhole = expectDrawnAsWhole(readFrame());
        // Drawn in part again after the whole frame: the same.
        app->stepFrames(1);
        const PixelBox all{0, 0, kWidth, kHeight};
        const std::vector<PixelBox> boxes = frames.getRedrawnBoxes();
        EXPECT_FALSE(boxes.size() == 1 && boxes[0] == all);
        EXPECT_TRUE(sameFrame(readFrame(), drawnWhole));
    }
    director->getEventDispatcher()->removeEventListener(listener);
    late->release();
}

// Rows of 24 pixels, each a coloured strip with a checkered picture on it.
class Rows : public engine::extension::TableViewDataSource
{
public:
    explicit Rows(engine::Texture2D* texture) : texture(texture) {}
    engine::Size cellSizeForTable(engine::extension::TableView*) override { return {110, 24}; }
    engine::extension::TableViewCell* tableCellAtIndex(engine::extension::TableView*, ssize_t index) override
    {
        auto* cell = engine::extension::TableViewCell::create();
        const auto shade = static_cast<GLubyte>(60 + 30 * (index % 5));
        cell->addChild(engine::LayerColor::create(Color4B(shade, 90, 160, 255), 110, 22));
        engine::Sprite* picture = engine::Sprite::createWithTexture(texture);
        picture->setScale(2.5f);
        picture->setPosition(Vec2(15.0f + static_cast<float>((index * 23) % 80), 11.5f));
        cell->addChild(picture);
        return cell;
    }
    ssize_t numberOfCellsInTableView(engine::extension::TableView*) override { return 12; }

    engine::Texture2D* texture;
};

struct Clipped
{
    engine::extension::TableView* table = nullptr;
    engine::ClippingNode* clipper = nullptr;
    engine::Sprite* shape = nullptr;
    engine::Sprite* inside = nullptr;
    engine::ClippingNode* inverted = nullptr;
    engine::Sprite* insideInverted = nullptr;
    engine::extension::ScrollView* nested = nullptr; // a scroll view inside the clipper
    engine::Sprite* below = nullptr;                 // drawn before the clippers, where their shapes are
    engine::Sprite* across = nullptr;                // drawn after them, over parts of both
    engine::Sprite* specks[2] = {nullptr, nullptr};  // small, over two edges of the first clipper's shape
};

// What clips (a table view's scissor, a clipper's stencil, an inverted clipper cut by an alpha threshold,
// a scroll view inside a clipper) changes or is crossed by a change: the frame drawn in part is the frame
// drawn whole, byte for byte, and the clipping no longer makes the frame whole.
TEST_F(PartialFrames, ClippedContentDrawsWhatAWholeFrameDraws)
{
    struct Change
    {
        const char* name;
        std::function<void(Clipped&)> apply;
    };
    const std::vector<Change> changes = {
        {"a table view scrolls a few pixels",
         [](Clipped& c) { c.table->setContentOffset(c.table->getContentOffset() + Vec2(0, 3)); }},
        {"a table view moves", [](Clipped& c) { c.table->setPositionX(c.table->getPositionX() + 2); }},
        {"a clipper's content moves",
         [](Clipped& c) { c.inside->setPositionX(c.inside->getPositionX() + 5); }},
        {"a clipper moves",
         [](Clipped& c) { c.clipper->setPosition(c.clipper->getPosition() + Vec2(4, -3)); }},
        {"a clipper's shape moves", [](Clipped& c) { c.shape->setPositionY(c.shape->getPositionY() + 6); }},
        {"an inverted clipper's content moves",
         [](Clipped& c) { c.insideInverted->setPositionY(c.insideInverted->getPositionY() - 4); }},
        {"an inverted clipper's threshold", [](Clipped& c) { c.inverted->setAlphaThreshold(0.5f); }},
        {"a scroll view inside a clipper scrolls",
         [](Clipped& c) { c.nested->setContentOffset(c.nested->getContentOffset() + Vec2(-3, 0)); }},
        {"a picture moves below the clippers' shapes",
         [](Clipped& c) { c.below->setPositionX(c.below->getPositionX() + 3); }},
        {"a picture moves across the clippers",
         [](Clipped& c) { c.across->setPosition(c.across->getPosition() + Vec2(2.5f, 1)); }},
        // Two boxes over the clipper: its stencil is cleared and marked in each (the inverted clipper's
        // clear left the bit set everywhere else).
        {"two specks move apart over a clipper's edges",
         [](Clipped& c)
         {
             c.specks[0]->setPositionX(c.specks[0]->getPositionX() - 1);
             c.specks[1]->setPositionX(c.specks[1]->getPositionX() + 1);
         }},
    };

    Director* director = Director::getInstance();
    engine::ScreenFrames& frames = director->getRenderer()->getScreenFrames();
    // Outlives every table made from it: each scene is replaced only by the next.
    Rows rows(nullptr);
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.name);
        Clipped c;
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(engine::LayerColor::create(Color4B(40, 30, 20, 255)));
        engine::Texture2D* checker = checkerTexture(30);
        rows.texture = checker;
        c.table = engine::extension::TableView::create(&rows, engine::Size(110, 70));
        c.table->setPosition(Vec2(6, 176));
        c.table->setVerticalFillOrder(engine::extension::TableView::VerticalFillOrder::TOP_DOWN);
        scene->addChild(c.table, 1);

        c.below = engine::Sprite::createWithTexture(checkerTexture(200));
        c.below->setScale(3);
        c.below->setPosition(Vec2(60, 110));
        scene->addChild(c.below, 1);

        // An opaque picture as the shape: it marks the stencil and paints nothing.
        c.shape = engine::Sprite::createWithTexture(opaqueTexture());
        c.shape->setScale(5);
        c.clipper = engine::ClippingNode::create(c.shape);
        c.clipper->setPosition(Vec2(60, 110));
        c.inside = engine::Sprite::createWithTexture(checker);
        c.inside->setScale(4);
        c.inside->setPosition(Vec2(12, 8));
        c.clipper->addChild(c.inside);
        engine::Node* rowsOfNested = engine::Node::create();
        for (int i = 0; i < 4; ++i)
        {
            engine::Sprite* sprite = engine::Sprite::createWithTexture(checkerTexture(120));
            sprite->setScale(2);
            sprite->setPosition(Vec2(10.0f + 18.0f * static_cast<float>(i), 8.0f));
            rowsOfNested->addChild(sprite);
        }
        rowsOfNested->setContentSize(engine::Size(80, 16));
        c.nested = engine::extension::ScrollView::create(engine::Size(30, 16), rowsOfNested);
        c.nested->setPosition(Vec2(-10, -24));
        c.clipper->addChild(c.nested);
        scene->addChild(c.clipper, 2);

        // Inverted, cut by the threshold: the content shows where the checker's translucent texels are.
        engine::Sprite* cutShape = engine::Sprite::createWithTexture(checkerTexture(90));
        cutShape->setScale(4);
        c.inverted = engine::ClippingNode::create(cutShape);
        c.inverted->setInverted(true);
        c.inverted->setAlphaThreshold(0.7f);
        c.inverted->setPosition(Vec2(140, 60));
        c.insideInverted = engine::Sprite::createWithTexture(checkerTexture(220));
        c.insideInverted->setScale(5);
        c.insideInverted->setPosition(Vec2(4, 4));
        c.inverted->addChild(c.insideInverted);
        engine::LayerColor* veil = engine::LayerColor::create(Color4B(0, 200, 90, 120), 50, 40);
        veil->setPosition(Vec2(-30, -20));
        c.inverted->addChild(veil);
        scene->addChild(c.inverted, 2);

        c.across = engine::Sprite::createWithTexture(checkerTexture(160));
        c.across->setScale(3);
        c.across->setPosition(Vec2(75, 125));
        scene->addChild(c.across, 3);
        const Vec2 speckPlaces[2] = {Vec2(50, 95), Vec2(84, 112)};
        for (int i = 0; i < 2; ++i)
        {
            c.specks[i] = engine::Sprite::createWithTexture(checkerTexture(250));
            c.specks[i]->setPosition(speckPlaces[i]);
            scene->addChild(c.specks[i], 3);
        }

        show(scene);
        app->stepFrames(3);
        app->stepFrames(1);
        ASSERT_TRUE(frames.getRedrawnBoxes().empty()) << "a still scene with clipping redraws nothing";

        change.apply(c);
        app->stepFrames(1);
        const std::vector<PixelBox> boxes = frames.getRedrawnBoxes();
        const PixelBox all{0, 0, kWidth, kHeight};
        EXPECT_FALSE(boxes.empty()) << "the change was not seen";
        EXPECT_FALSE(boxes.size() == 1 && boxes[0] == all) << "drawn whole";
        expectDrawnAsWhole(readFrame());
    }
    show(engine::Scene::create());
    app->stepFrames(1);
}

// Clippers a layout placed at an extreme (a scissor layout, a scroll view): each box reaches 2^30 pixels
// out, where an edge is one past what a GLint holds, and the frame drawn in part, its boxes cut by their
// scissors, still draws what the frame drawn whole draws.
TEST_F(PartialFrames, ClippersAtAnExtremePlaceDrawWhatAWholeFrameDraws)
{
    struct Place
    {
        const char* name;
        Vec2 position;
        engine::Size size;
    };
    const Place places[] = {
        {"far up and right", Vec2(1e10f, 1e10f), engine::Size(1e10f, 1e10f)},
        {"far right, over the window's height", Vec2(1e10f, 20), engine::Size(1e10f, 200)},
        {"on the window, reaching far up and right", Vec2(30, 40), engine::Size(1e10f, 1e10f)},
        {"far down and left, reaching past the window", Vec2(-1e10f, -1e10f), engine::Size(3e10f, 3e10f)},
    };
    engine::ScreenFrames& frames = Director::getInstance()->getRenderer()->getScreenFrames();
    for (const Place& place : places)
    {
        SCOPED_TRACE(place.name);
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(engine::LayerColor::create(Color4B(40, 30, 20, 255)));
        engine::ui::Layout* layout = engine::ui::Layout::create();
        layout->setClippingType(engine::ui::Layout::ClippingType::SCISSOR);
        layout->setClippingEnabled(true);
        layout->setContentSize(place.size);
        layout->setPosition(place.position);
        engine::Sprite* inLayout = engine::Sprite::createWithTexture(checkerTexture(90));
        inLayout->setScale(3);
        inLayout->setPosition(Vec2(20, 20));
        layout->addChild(inLayout);
        scene->addChild(layout, 1);
        engine::Sprite* inView = engine::Sprite::createWithTexture(checkerTexture(160));
        inView->setScale(3);
        inView->setPosition(Vec2(60, 30));
        engine::Node* content = engine::Node::create();
        content->setContentSize(engine::Size(120, 60));
        content->addChild(inView);
        engine::extension::ScrollView* view = engine::extension::ScrollView::create(place.size, content);
        view->setPosition(place.position);
        scene->addChild(view, 1);
        engine::Sprite* moving = engine::Sprite::createWithTexture(checkerTexture(220));
        moving->setScale(2);
        moving->setPosition(Vec2(100, 150));
        scene->addChild(moving, 2);
        show(scene);
        app->stepFrames(3);

        for (int frame = 0; frame < 2; ++frame)
        {
            SCOPED_TRACE(frame);
            moving->setPositionX(moving->getPositionX() + 3);
            inLayout->setPositionX(inLayout->getPositionX() + 2);
            inView->setPositionY(inView->getPositionY() + 2);
            app->stepFrames(1);
            EXPECT_FALSE(frames.getRedrawnBoxes().empty()) << "the change was not seen";
            expectDrawnAsWhole(readFrame());
        }
    }
    show(engine::Scene::create());
    app->stepFrames(1);
}

// A whole frame leaves out what a large opaque picture drawn later hides: the same bytes as the frame drawn
// without looking (the director's plain whole frame), for fewer pixels where the picture hides any.
TEST_F(PartialFrames, WholeFramesLeaveOutWhatOpaquePicturesHide)
{
    struct Cover
    {
        const char* name;
        Vec2 place;
        float scaleX;
        float scaleY;
        float rotation;
        bool hides;
    };
    const std::vector<Cover> covers = {
        {"a panel over most of the window", Vec2(96.3f, 127.6f), 20, 21, 0, true},
        {"a bar across the top", Vec2(96, 240), 24, 3, 0, true},
        {"a panel turned a little", Vec2(96, 128), 20, 21, 3, false},
    };
    engine::WorkCounter::setCounting(true);
    for (const Cover& cover : covers)
    {
        SCOPED_TRACE(cover.name);
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(engine::LayerColor::create(Color4B(40, 30, 20, 255)));
        addPicturesBelow(scene);
        engine::DrawNode* drawing = engine::DrawNode::create();
        drawing->drawDot(Vec2(100, 120), 9, Color4F(1, 1, 0, 0.5f));
        scene->addChild(drawing, 1);
        engine::Sprite* picture = engine::Sprite::createWithTexture(opaqueTexture());
        picture->setScaleX(cover.scaleX);
        picture->setScaleY(cover.scaleY);
        picture->setRotation(cover.rotation);
        picture->setPosition(cover.place);
        scene->addChild(picture, 2);
        expectWholeFramesLeaveOut(scene, 3, cover.hides ? 1 : 0);
    }
    engine::WorkCounter::setCounting(false);
}

// A window over a scene, as the game's are: the scene's opaque background first, a dimming layer over all of
// it, then the window's nine-slice panel. A whole frame leaves out what the panel hides, though the background
// is the largest opaque picture: the same bytes as the frame drawn without looking, for fewer pixels. A panel
// that blends, or shows only through a clipper's stencil, hides nothing.
TEST_F(PartialFrames, WholeFramesLeaveOutWhatAWindowPanelHides)
{
    struct Panel
    {
        const char* name;
        bool clearCorners;
        Color3B colour;
        uint8_t opacity;
        bool clipped;
        // The pixels left out, at least, in panels' areas.
        double leftOut;
    };
    const std::vector<Panel> panels = {
        {"an opaque panel", false, Color3B::WHITE, 255, false, 1.5},
        {"a panel with clear corners", true, Color3B::WHITE, 255, false, 1.0},
        {"a tinted panel", false, Color3B(200, 150, 90), 255, false, 1.5},
        {"a translucent panel", false, Color3B::WHITE, 200, false, 0},
        {"a panel inside a clipper", false, Color3B::WHITE, 255, true, 0},
    };
    engine::WorkCounter::setCounting(true);
    for (const Panel& panel : panels)
    {
        SCOPED_TRACE(panel.name);
        engine::Scene* scene = engine::Scene::create();
        engine::Sprite* background = engine::Sprite::createWithTexture(opaqueTexture());
        background->setScale(kWidth / 8.0f, kHeight / 8.0f);
        background->setPosition(Vec2(kWidth / 2.0f, kHeight / 2.0f));
        scene->addChild(background);
        addPicturesBelow(scene);
        scene->addChild(engine::LayerColor::create(Color4B(0, 0, 0, 120)), 2);
        engine::Texture2D* texture = opaqueTexture(panel.clearCorners);
        auto* window = engine::ui::Scale9Sprite::create();
        ASSERT_TRUE(window->initWithSpriteFrame(engine::SpriteFrame::createWithTexture(texture, engine::Rect(0, 0, 8, 8)),
                                                engine::Rect(2, 2, 4, 4)));
        window->setContentSize(engine::Size(160, 220));
        window->setColor(panel.colour);
        window->setOpacity(panel.opacity);
        window->setPosition(Vec2(96.4f, 127.7f));
        if (panel.clipped)
        {
            engine::DrawNode* shape = engine::DrawNode::create();
            shape->drawDot(Vec2(96, 128), 90, Color4F(1, 1, 1, 1));
            engine::ClippingNode* clipper = engine::ClippingNode::create(shape);
            clipper->addChild(window);
            scene->addChild(clipper, 3);
        }
        else
        {
            scene->addChild(window, 3);
        }
        expectWholeFramesLeaveOut(scene, 4, panel.leftOut * 160 * 220);
    }
    engine::WorkCounter::setCounting(false);
}

// A value set on a program for all its draws (an alpha test's threshold) is part of what each draws.
TEST_F(PartialFrames, AProgramWideUniformChangeRedraws)
{
    engine::GLProgram* alphaTest = engine::GLProgramCache::getInstance()->getGLProgram(
        engine::GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV);
    ASSERT_NE(alphaTest, nullptr);
    const GLint threshold =
        alphaTest->getUniformLocationForName(engine::GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE);
    alphaTest->use();
    alphaTest->setUniformLocationWith1f(threshold, 0.0f);
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(engine::LayerColor::create(Color4B(40, 30, 20, 255)));
    engine::Sprite* tested = engine::Sprite::createWithTexture(checkerTexture(60));
    tested->setScale(4);
    tested->setPosition(Vec2(60, 80));
    tested->setGLProgram(alphaTest);
    scene->addChild(tested, 1);
    Director* director = Director::getInstance();
    engine::ScreenFrames& frames = director->getRenderer()->getScreenFrames();
    show(scene);
    app->stepFrames(3);

    // The translucent texels (alpha 160 of 255) are left out from now on.
    alphaTest->use();
    alphaTest->setUniformLocationWith1f(threshold, 0.7f);
    app->stepFrames(1);
    EXPECT_FALSE(frames.getRedrawnBoxes().empty()) << "the change was not seen";
    expectDrawnAsWhole(readFrame());
    alphaTest->use();
    alphaTest->setUniformLocationWith1f(threshold, 0.0f);
}

// Draws prepared between frames leave no pixel, and the frames after them draw as before, in part and
// whole: what they set goes through the state cache. The blended sprite is drawn last and, in the frames
// drawn in part, first: the state it needs is the one the cache last knew.
TEST_F(PartialFrames, PreparedDrawsLeaveFramesAsTheyWere)
{
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(engine::LayerColor::create(Color4B(40, 30, 20, 255)));
    engine::DrawNode* drawing = engine::DrawNode::create();
    drawing->drawDot(Vec2(150, 220), 12, Color4F(0.2f, 0.6f, 0.9f, 0.7f));
    scene->addChild(drawing, 1);
    engine::Label* label = engine::Label::createWithSystemFont("准备", "", 20);
    label->setPosition(Vec2(150, 180));
    scene->addChild(label, 1);
    engine::Sprite* opaque = engine::Sprite::createWithTexture(opaqueTexture());
    opaque->setScale(4);
    opaque->setPosition(Vec2(150, 130));
    scene->addChild(opaque, 1);
    engine::Sprite* blended = engine::Sprite::createWithTexture(checkerTexture(30));
    blended->setScale(3);
    blended->setPosition(Vec2(48, 64));
    scene->addChild(blended, 2);
    Director* director = Director::getInstance();
    engine::Renderer* renderer = director->getRenderer();
    engine::ScreenFrames& frames = renderer->getScreenFrames();
    show(scene);
    app->stepFrames(3);
    const std::vector<uint8_t> before = readFrame();

    engine::GLProgramCache* programs = engine::GLProgramCache::getInstance();
    engine::Texture2D* other = checkerTexture(200);
    other->retain();
    auto prepareAll = [&]
    {
        for (const char* program : {engine::GLProgram::SHADER_NAME_POSITION_TEXTURE_NO_MVP,
                                    engine::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR,
                                    engine::GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR})
        {
            for (const engine::BlendFunc& blend : {engine::BlendFunc::ADDITIVE, engine::BlendFunc::DISABLE})
            {
                renderer->prepareDraw(programs->getGLProgram(program), blend, nullptr);
                renderer->prepareDraw(programs->getGLProgram(program), blend, other);
            }
        }
        renderer->prepareBoxClear();
    };
    prepareAll();
    app->stepFrames(1);
    EXPECT_TRUE(frames.getRedrawnBoxes().empty());
    EXPECT_TRUE(sameFrame(readFrame(), before));

    // Away and back.
    blended->setPositionX(60);
    app->stepFrames(1);
    prepareAll();
    blended->setPositionX(48);
    app->stepFrames(1);
    EXPECT_FALSE(frames.getRedrawnBoxes().empty());
    EXPECT_TRUE(sameFrame(readFrame(), before));
    prepareAll();
    expectDrawnAsWhole(before);
    other->release();
}

// Changes scattered over the window, each in a box of its own, over things that reach every box: a tile
// map of two layers (the upper one covering some cells of the lower), a drawing of many dots, a run of
// sprites of one texture batched together, a picture over the whole window, a label. Each is handed to the
// driver once for every box it reaches, with only its parts that reach that box.
class ManyBoxFrames : public FramesOfSize<320, 480>
{
protected:
    // Tiles of 16 pixels over the window: the lower layer in a pattern of the four tiles, the upper one
    // white (opaque) on every fifth cell.
    static engine::TMXTiledMap* tileMap()
    {
        constexpr int columns = kWidth / 16;
        constexpr int rows = kHeight / 16;
        std::ostringstream lower;
        std::ostringstream upper;
        for (int i = 0; i < columns * rows; ++i)
        {
            lower << "<tile gid=\"" << 1 + (i * 7 % 11) % 3 << "\"/>";
            upper << "<tile gid=\"" << (i % 5 == 0 ? 4 : 0) << "\"/>";
        }
        std::ostringstream xml;
        xml << "<?xml version=\"1.0\"?><map version=\"1.0\" orientation=\"orthogonal\" width=\"" << columns
            << "\" height=\"" << rows
            << "\" tilewidth=\"8\" tileheight=\"8\"><tileset firstgid=\"1\" name=\"t\" "
            << "tilewidth=\"8\" tileheight=\"8\"><image source=\"tiles.png\" width=\"32\" "
               "height=\"8\"/></tileset>"
            << "<layer name=\"lower\" width=\"" << columns << "\" height=\"" << rows << "\"><data>"
            << lower.str() << "</data></layer><layer name=\"upper\" width=\"" << columns << "\" height=\""
            << rows << "\"><data>" << upper.str() << "</data></layer></map>";
        engine::TMXTiledMap* map =
            engine::TMXTiledMap::createWithXML(xml.str(), std::string(QX_TEST_FIXTURES) + "/tilemap/");
        if (map != nullptr)
        {
            map->setScale(2);
        }
        return map;
    }
};

TEST_F(ManyBoxFrames, ScatteredChangesDrawWhatAWholeFrameDraws)
{
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(engine::LayerColor::create(Color4B(20, 40, 60, 255)));
    engine::TMXTiledMap* map = tileMap();
    ASSERT_NE(map, nullptr);
    scene->addChild(map, 1);
    // One quad over every box, drawn in each.
    engine::Sprite* veil = engine::Sprite::createWithTexture(checkerTexture(200));
    veil->setScale(61.0f);
    veil->setOpacity(100);
    veil->setPosition(Vec2(kWidth / 2.0f, kHeight / 2.0f));
    scene->addChild(veil, 1);
    engine::DrawNode* dots = engine::DrawNode::create();
    for (int y = 4; y < kHeight; y += 12)
    {
        for (int x = 4; x < kWidth; x += 12)
        {
            dots->drawDot(Vec2(x + 0.3f, y + 0.6f), 1.7f, Color4F(1, 1, 1, 0.45f));
        }
    }
    scene->addChild(dots, 2);
    engine::Texture2D* texture = checkerTexture(90);
    std::vector<engine::Sprite*> pulses;
    for (int i = 0; i < 18; ++i)
    {
        engine::Sprite* sprite = engine::Sprite::createWithTexture(texture);
        sprite->setScale(3);
        sprite->setPosition(
            Vec2(20.5f + static_cast<float>((i * 113) % 280), 20.25f + static_cast<float>((i * 71) % 440)));
        scene->addChild(sprite, 3);
        pulses.push_back(sprite);
    }
    engine::Label* label =
        engine::Label::createWithTTF("云海", "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", 20);
    label->setPosition(Vec2(160, 455));
    scene->addChild(label, 4);

    Director* director = Director::getInstance();
    engine::ScreenFrames& frames = director->getRenderer()->getScreenFrames();
    show(scene);
    app->stepFrames(3);
    const PixelBox all{0, 0, kWidth, kHeight};
    for (int frame = 0; frame < 4; ++frame)
    {
        SCOPED_TRACE(frame);
        for (size_t i = 0; i < pulses.size(); ++i)
        {
            pulses[i]->setOpacity(static_cast<GLubyte>(120 + 30 * frame + static_cast<int>(i)));
        }
        pulses[frame]->setPositionX(pulses[frame]->getPositionX() + 0.35f);
        app->stepFrames(1);
        const std::vector<PixelBox> boxes = frames.getRedrawnBoxes();
        ASSERT_GE(boxes.size(), 10u) << "each change in a box of its own";
        ASSERT_FALSE(boxes.size() == 1 && boxes[0] == all);
        expectDrawnAsWhole(readFrame());
    }
}

// Where nothing is drawn the boxes show the clear colour, cleared there by drawing: the same bytes as the
// whole frame's clear, for a colour between byte values too.
TEST_F(ManyBoxFrames, TheClearColourShowsAlikeInBoxes)
{
    engine::Scene* scene = engine::Scene::create();
    engine::Texture2D* texture = checkerTexture(60);
    std::vector<engine::Sprite*> pulses;
    for (int i = 0; i < 8; ++i)
    {
        engine::Sprite* sprite = engine::Sprite::createWithTexture(texture);
        sprite->setScale(4);
        sprite->setPosition(Vec2(30.0f + static_cast<float>(i * 37), 40.0f + static_cast<float>(i * 53)));
        scene->addChild(sprite);
        pulses.push_back(sprite);
    }
    glClearColor(0.3f, 0.551f, 0.7f, 0.402f);
    Director* director = Director::getInstance();
    engine::ScreenFrames& frames = director->getRenderer()->getScreenFrames();
    show(scene);
    app->stepFrames(3);
    for (engine::Sprite* sprite : pulses)
    {
        sprite->setPositionY(sprite->getPositionY() + 3.5f);
    }
    app->stepFrames(1);
    const std::vector<PixelBox> boxes = frames.getRedrawnBoxes();
    const PixelBox all{0, 0, kWidth, kHeight};
    EXPECT_FALSE(boxes.empty() || (boxes.size() == 1 && boxes[0] == all));
    expectDrawnAsWhole(readFrame());
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

} // namespace
