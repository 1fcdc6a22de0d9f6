/*
 * Visits a small widget tree twice and requires the second visit to make no heap allocation,
 * although a position, a scale and a child order changed in between. The first visit goes
 * uncounted, so one-time setup does not show up.
 */
#include "engine/core/AutoreleasePool.h"
#include "engine/math/Mat4.h"
#include "engine/scene/Node.h"
#include "engine/widgets/Widget.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{

using engine::Mat4;
using engine::Node;
using engine::Vec2;
using engine::ui::Widget;

TEST(WidgetVisitAllocation, AFrameOfVisitingWidgetsAllocatesNothingEvenWhenTheyMoveAndReorder)
{
    Widget* root = Widget::create();
    Widget* moving = nullptr;
    Node* reordered = nullptr;
    for (int i = 0; i < 6; ++i)
    {
        Widget* panel = Widget::create();
        root->addChild(panel, i % 3 - 1);
        for (int j = 0; j < 4; ++j)
        {
            Node* renderer = Node::create();
            panel->addProtectedChild(renderer, j - 2);
            reordered = renderer;
            Widget* leaf = Widget::create();
            panel->addChild(leaf, j % 2 == 0 ? -j : j);
            moving = leaf;
        }
    }
    root->visit(nullptr, Mat4::IDENTITY, 0);

    moving->setPosition(Vec2(3, 4));
    root->setScale(2.0f);
    // The last renderer was added at order 1; -7 puts it before its siblings at -2, -1 and 0, so
    // the counted visit meets a changed order.
    static_cast<Widget*>(reordered->getParent())->reorderProtectedChild(reordered, -7);
    ASSERT_TRUE(qxtest::AllocationCounter::available());
    {
        qxtest::AllocationCounter counter;
        root->visit(nullptr, Mat4::IDENTITY, 0);
        EXPECT_EQ(counter.count(), 0);
    }
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
