/*
 * Visits a tree of clipped layouts twice and requires the second visit to allocate nothing. The
 * root clips by stencil and its column by scissor, and four inner layouts inside the column clip a
 * layer larger than themselves. An uncounted first frame lets layout and queues settle before the
 * measured one.
 */
#include "engine/director/Director.h"
#include "engine/math/Mat4.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Layer.h"
#include "engine/widgets/Layout.h"
#include "support/AllocationCounter.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::ui;

namespace
{

class LayoutVisitAllocation : public qxtest::HeadlessAppTest
{
protected:
    LayoutVisitAllocation() : qxtest::HeadlessAppTest(200, 200) {}
};

TEST_F(LayoutVisitAllocation, ClippedLayoutsAllocateNothingPerFrameEvenWhenTheyMove)
{
    Renderer* renderer = Director::getInstance()->getRenderer();
    ASSERT_NE(renderer, nullptr);

    Layout* root = Layout::create();
    root->setContentSize(Size(200, 200));
    root->setClippingEnabled(true); // stencil
    root->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    Layout* column = Layout::create();
    column->setContentSize(Size(100, 150));
    column->setLayoutType(Layout::Type::VERTICAL);
    column->setClippingType(Layout::ClippingType::SCISSOR);
    column->setClippingEnabled(true);
    column->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    root->addChild(column);
    Layout* inner = nullptr;
    for (int i = 0; i < 4; ++i)
    {
        inner = Layout::create();
        inner->setContentSize(Size(50, 20));
        inner->setClippingEnabled(true);
        inner->addChild(LayerColor::create(Color4B(0, 255, 0, 255), 60, 60));
        column->addChild(inner);
    }
    // The tree hangs under no scene, so the test enters it by hand and leaves it with onExit at
    // the end.
    root->onEnter();

    // First frame: layout passes and queue growth.
    root->visit(renderer, Mat4::IDENTITY, 0);
    renderer->render();

    // Moving the column and halving the root's scale makes the counted visit work with transforms
    // the first frame did not have.
    column->setPosition(Vec2(7, 9));
    root->setScale(0.5f);
    ASSERT_TRUE(qxtest::AllocationCounter::available());
    {
        // Just the visit runs while this counter lives; render() comes after the block and is not
        // measured.
        qxtest::AllocationCounter counter;
        root->visit(renderer, Mat4::IDENTITY, 0);
        EXPECT_EQ(counter.count(), 0);
    }
    renderer->render();
    root->onExit();
}

} // namespace
