#include "engine/director/Director.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/text/Label.h"
#include "engine/text/TextFieldTTF.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/TextAtlas.h"
#include "engine/widgets/TextBMFont.h"
#include "engine/widgets/TextField.h"
#include "support/AllocationCounter.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace engine;

// A text widget's frame (visit, adapt, per-frame update) costs no allocation beyond what its bare label
// costs in the same place, and a label's costs none.
class TextWidgetFrameAllocationTest : public qxtest::HeadlessAppTest
{
protected:
    void SetUp() override
    {
        qxtest::HeadlessAppTest::SetUp();
        scene = engine::Scene::create();
        Director::getInstance()->runWithScene(scene);
        app->stepFrames(2);
    }

    // Allocations of three steady frames of `node`'s own work (update, visit), shown in the scene. Drawing
    // is left out: the GL driver's own allocations come and go with the machine's load.
    long steadyFrames(Node* node)
    {
        node->setPosition(Vec2(320, 480));
        scene->addChild(node);
        app->stepFrames(3);
        Director* director = Director::getInstance();
        Renderer* renderer = director->getRenderer();
        const Mat4 transform = scene->getNodeToParentTransform();
        long count = 0;
        for (int frame = 0; frame < 3; ++frame)
        {
            {
                qxtest::AllocationCounter counter;
                node->update(1.0f / 60);
                node->visit(renderer, transform, 0);
                count += counter.count();
            }
            renderer->render();
            renderer->clean();
        }
        node->removeFromParent();
        return count;
    }

    // The bare label inside a plain node, as the widget holds it.
    long steadyFramesOfLabel(Label* label)
    {
        Node* holder = Node::create();
        holder->addChild(label);
        return steadyFrames(holder);
    }

    const std::string fixtures = std::string(QX_TEST_FIXTURES) + "/uitext/";
    engine::Scene* scene = nullptr;
};

// Each object is made right before it is shown: the frames between drain the autorelease pool.
TEST_F(TextWidgetFrameAllocationTest, TextWidgetsAllocateNothingBeyondTheirLabels)
{
    ASSERT_TRUE(qxtest::AllocationCounter::available());

    const long text = steadyFrames(ui::Text::create("Score", "Thonburi", 24));
    EXPECT_LE(text, steadyFramesOfLabel(Label::createWithSystemFont("Score", "Thonburi", 24)));

    ui::TextField* field = ui::TextField::create();
    field->ignoreContentAdaptWithSize(false);
    field->setContentSize(Size(300, 40));
    const long fieldFrames = steadyFrames(field);
    EXPECT_LE(fieldFrames, steadyFramesOfLabel(
                               TextFieldTTF::textFieldWithPlaceHolder("input words here", "Thonburi", 20)));

    ui::TextBMFont* bitmap = ui::TextBMFont::create();
    bitmap->setFntFile(fixtures + "blocks.fnt");
    bitmap->setString("ABBA");
    const long bitmapFrames = steadyFrames(bitmap);
    EXPECT_LE(bitmapFrames, steadyFramesOfLabel(Label::createWithBMFont(fixtures + "blocks.fnt", "ABBA")));

    ui::TextAtlas* atlas = ui::TextAtlas::create();
    atlas->setProperty("0123", fixtures + "cells.png", 8, 8, "0");
    atlas->ignoreContentAdaptWithSize(false);
    atlas->setContentSize(Size(64, 16));
    const long atlasFrames = steadyFrames(atlas);
    Label* cells = Label::createWithCharMap(fixtures + "cells.png", 8, 8, '0');
    ASSERT_NE(cells, nullptr);
    cells->setString("0123");
    cells->setScale(2.0f);
    EXPECT_LE(atlasFrames, steadyFramesOfLabel(cells));
}

// A label's own steady frame (update, visit) allocates nothing, whatever kind of font it draws with.
TEST_F(TextWidgetFrameAllocationTest, LabelsAllocateNothingInTheirSteadyFrames)
{
    ASSERT_TRUE(qxtest::AllocationCounter::available());

    EXPECT_EQ(steadyFrames(Label::createWithSystemFont("Score 42", "Thonburi", 24)), 0);
    const std::string ttf = std::string(QX_TEST_FIXTURES) + "/text/square.ttf";
    Label* outlined = Label::createWithTTF("Score 42", ttf, 24);
    ASSERT_NE(outlined, nullptr);
    outlined->enableOutline(Color4B::BLACK, 2);
    outlined->enableShadow();
    EXPECT_EQ(steadyFrames(outlined), 0);
    Label* plain = Label::createWithTTF("Score 42", ttf, 24);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(steadyFrames(plain), 0);
    EXPECT_EQ(steadyFrames(Label::createWithBMFont(fixtures + "blocks.fnt", "ABBA")), 0);
    Label* cells = Label::createWithCharMap(fixtures + "cells.png", 8, 8, '0');
    ASSERT_NE(cells, nullptr);
    cells->setString("0123");
    EXPECT_EQ(steadyFrames(cells), 0);
}

} // namespace
