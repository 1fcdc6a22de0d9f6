/*
 * Checks the mark that CScrollMark places under a scroll view to show that more rows lie below.
 * The fixture hangs a view on an offset frame, scrolled to its top; a test then makes the mark,
 * moves the view's offset and steps frames so that the mark can follow. Visibility is compared
 * with the content height and the offset, and the bobbing with the view's edges in world
 * coordinates.
 */
#include "UiTestSupport.h"

#include "engine/controls/ScrollView.h"
#include "game/ui/CScrollMark.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

class ScrollMarkTest : public uitest::UiTest
{
protected:
    void SetUp() override
    {
        uitest::UiTest::SetUp();
        scene = runTestScene();
        frame = engine::Node::create();
        // The offset keeps the frame's coordinates apart from world coordinates, so a mark placed
        // with the wrong ones would miss its place.
        frame->setPosition(40.0f, 100.0f);
        scene->addChild(frame);
    }

    // A list of `content` points in a view of 300, scrolled to its top.
    engine::extension::ScrollView* list(float content)
    {
        auto* view = engine::extension::ScrollView::create(engine::Size(400.0f, 300.0f), nullptr);
        view->setDirection(engine::extension::ScrollView::Direction::VERTICAL);
        view->setPosition(20.0f, 120.0f);
        frame->addChild(view);
        view->setContentSize(engine::Size(400.0f, content));
        // Comes after the content size, since the minimum offset depends on it. At this minimum
        // the top rows are in view.
        view->setContentOffset(view->minContainerOffset(), false);
        return view;
    }

    engine::Scene* scene = nullptr;
    engine::Node* frame = nullptr;
};

TEST_F(ScrollMarkTest, ShowsWhileRowsLieBelowTheView)
{
    struct Case
    {
        const char* what;
        float content;
        bool atEnd;
        bool shown;
    };
    const Case cases[] = {
        {"a list shorter than its view", 200.0f, false, false},
        {"a list as tall as its view", 300.0f, false, false},
        {"a longer list at its top", 900.0f, false, true},
        {"a longer list scrolled to its end", 900.0f, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        engine::extension::ScrollView* view = list(c.content);
        CScrollMark* mark = CScrollMark::createUnder(view);
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->getView(), view);
        // Checked before a frame has passed: the mark must have the right visibility from its
        // creation. Content of exactly 300 fits the view and needs no mark.
        EXPECT_EQ(mark->isVisible(), c.content > 300.0f) << "at its top, as made";
        if (c.atEnd)
        {
            view->setContentOffset(view->maxContainerOffset(), false);
        }
        // The mark is not told about the new offset; it picks it up while frames run.
        frames(2);
        EXPECT_EQ(mark->isVisible(), c.shown);
        view->removeFromParent();
        // The mark is not a child of the view, so removing the view would leave it in the frame
        // for the next case.
        mark->removeFromParent();
    }
    // Scrolled back up, the mark comes back.
    engine::extension::ScrollView* view = list(900.0f);
    CScrollMark* mark = CScrollMark::createUnder(view);
    view->setContentOffset(view->maxContainerOffset(), false);
    frames(2);
    view->setContentOffset(view->minContainerOffset(), false);
    frames(2);
    EXPECT_TRUE(mark->isVisible());
}

// Wherever the view's anchor lies (a scroll view ignores it for its position, as a layer does), the mark
// bobs centred under the view, never above its bottom edge nor below the room.
TEST_F(ScrollMarkTest, BobsCentredInTheRoomUnderTheView)
{
    for (const engine::Vec2 anchor : {engine::Vec2::ZERO, engine::Vec2(0.5f, 0.5f)})
    {
        SCOPED_TRACE(anchor.y);
        engine::extension::ScrollView* view = list(900.0f);
        view->setAnchorPoint(anchor);
        // Taken after the anchor is set. With the frame at (40, 100) and the view at (20, 120) the
        // corner is (60, 220), so the mark must be centred on x 260 and stay between y 180 and
        // 220.
        const engine::Vec2 corner = view->convertToWorldSpace(engine::Vec2::ZERO);
        const float room = 40.0f;
        CScrollMark* mark = CScrollMark::createUnder(view, room);
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->getParent(), frame);
        // Both bounds start beyond reach on the wrong side, so the first frame replaces them.
        float lowest = 1e9f;
        float highest = -1e9f;
        for (int i = 0; i < 60; ++i)
        {
            frames(1);
            const engine::Rect box = mark->getBoundingBox();
            // The bounding box is in the coordinates of the mark's parent, the frame, and has to
            // be converted before it is compared with the view's world corner.
            const engine::Vec2 bottom =
                frame->convertToWorldSpace(engine::Vec2(box.getMinX(), box.getMinY()));
            const engine::Vec2 top = frame->convertToWorldSpace(engine::Vec2(box.getMaxX(), box.getMaxY()));
            EXPECT_NEAR((bottom.x + top.x) / 2.0f, corner.x + 200.0f, 0.5f);
            lowest = std::min(lowest, bottom.y);
            highest = std::max(highest, top.y);
        }
        EXPECT_LE(highest, corner.y + 0.5f);
        EXPECT_GE(lowest, corner.y - room - 0.5f);
        // A mark at rest would span exactly its own height over the 60 frames; a larger span
        // proves that it moved.
        EXPECT_GT(highest - lowest, mark->getBoundingBox().size.height) << "it bobs";
        view->removeFromParent();
        mark->removeFromParent();
    }
}

} // namespace
