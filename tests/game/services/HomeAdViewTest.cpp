/*
 * Builds the row of advertised games in a headless app and checks its layout, then checks the
 * store link behind each index. The view holds a single menu whose items carry their index as tag,
 * in the same range that the link lookup accepts.
 */
#include "game/services/CHomeAdView.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/SpriteFrameCache.h"
#include "tests/support/HeadlessApp.h"

#include <gtest/gtest.h>

namespace
{

class HomeAdViewTest : public qxtest::HeadlessAppTest
{
protected:
    void SetUp() override
    {
        HeadlessAppTest::SetUp();
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(std::string(QX_BUILT_ASSETS) +
                                                                         "antiAliasAtlas.plist");
        pool = new engine::AutoreleasePool("home ad view");
    }
    void TearDown() override
    {
        // The pool goes before the base TearDown, so that objects autoreleased during the test are
        // let go while the app is still there.
        delete pool;
        HeadlessAppTest::TearDown();
    }

    engine::AutoreleasePool* pool = nullptr;
};

TEST_F(HomeAdViewTest, OneIconPerGameInARowWithAGreySelectedImage)
{
    CHomeAdView* view = CHomeAdView::create();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->getChildrenCount(), 1u);
    auto* menu = dynamic_cast<engine::Menu*>(view->getChildren().at(0));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getPosition(), engine::Vec2::ZERO);
    EXPECT_EQ(menu->getAnchorPoint(), engine::Vec2::ZERO);
    ASSERT_EQ(menu->getChildrenCount(), static_cast<size_t>(CHomeAdView::kEntryCount));
    for (int k = 0; k < CHomeAdView::kEntryCount; ++k)
    {
        SCOPED_TRACE(k);
        auto* item = dynamic_cast<engine::MenuItemSprite*>(menu->getChildren().at(static_cast<size_t>(k)));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->getTag(), k);
        // Icons stand 120 apart from x = 0, so the item with k = 1 is at 120.
        EXPECT_EQ(item->getPosition(), engine::Vec2(120.0f * static_cast<float>(k), 0.0f));
        ASSERT_NE(item->getSelectedImage(), nullptr);
        // A tint of 127 out of 255 in each channel shows the pressed icon at about half
        // brightness.
        EXPECT_EQ(item->getSelectedImage()->getColor(), engine::Color3B(127, 127, 127));
    }
}

TEST_F(HomeAdViewTest, EachEntryHasAStoreLinkAndOtherIndicesNone)
{
    for (int k = 0; k < CHomeAdView::kEntryCount; ++k)
    {
        EXPECT_EQ(CHomeAdView::getStoreURL(k).rfind("https://", 0), 0u) << k;
    }
    // The two indices just outside the valid range, -1 and kEntryCount, must give an empty string
    // and not read past the table.
    EXPECT_TRUE(CHomeAdView::getStoreURL(-1).empty());
    EXPECT_TRUE(CHomeAdView::getStoreURL(CHomeAdView::kEntryCount).empty());
}

} // namespace
