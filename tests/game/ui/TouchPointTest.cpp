// Touches on the game's view: a touch at a design point arrives at that point, so a drag of n points is n.
#include "UiTestSupport.h"

#include "engine/platform/Touch.h"
#include "game/common/NodeUtility.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Needs no state of its own; the points are collected in vectors local to the test.
class TouchPointTest : public uitest::UiTest
{
};

TEST_F(TouchPointTest, ATouchAtADesignPointArrivesThere)
{
    uitest::TestScene* scene = runTestScene();
    engine::Node* target = engine::Node::create();
    scene->addChild(target);
    std::vector<engine::Vec2> began;
    std::vector<engine::Vec2> moved;
    engine::EventListenerTouchOneByOne* listener =
        addSwallowingTouchListener(target,
                                   [&began](engine::Touch* touch, engine::Event*)
                                   {
                                       began.push_back(touch->getLocation());
                                       // Only a claimed touch gets its later moves delivered, so
                                       // the drag below depends on this true.
                                       return true;
                                   });
    // Records the distance from where the touch began, not from the previous move.
    listener->onTouchMoved = [&moved](engine::Touch* touch, engine::Event*)
    { moved.push_back(touch->getLocation() - touch->getStartLocation()); };

    // The origin, the middle, a point near the far corner and a fractional one, which would reveal
    // rounding or a scale error.
    const engine::Vec2 points[] = {{0.0f, 0.0f}, {320.0f, 480.0f}, {639.0f, 959.0f}, {100.5f, 10.25f}};
    for (const engine::Vec2& p : points)
    {
        down(p.x, p.y);
        up(p.x, p.y);
    }
    ASSERT_EQ(began.size(), 4u);
    for (size_t i = 0; i < began.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(began[i].x, points[i].x);
        EXPECT_FLOAT_EQ(began[i].y, points[i].y);
    }

    // The second move ends at (200, 290), which is (0, -10) from the start; measured from the
    // first move it would be (-10, -10).
    down(200.0f, 300.0f);
    app->touchesMoved({at(210.0f, 300.0f)});
    app->touchesMoved({at(200.0f, 290.0f)});
    up(200.0f, 290.0f);
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_FLOAT_EQ(moved[0].x, 10.0f);
    EXPECT_FLOAT_EQ(moved[0].y, 0.0f);
    EXPECT_FLOAT_EQ(moved[1].x, 0.0f);
    EXPECT_FLOAT_EQ(moved[1].y, -10.0f);
}

} // namespace
