/*
 * Drives menus with injected touches in a headless window and compares the calls their items
 * receive, as text in one shared log, with the exact sequence expected. Touches go through the app
 * to the menu's listener, and the menu selects, unselects and activates its items. The fixture
 * empties the log and runs a fresh scene before each test; a menu then has to be shown and visited
 * in a frame before touches are sent. The last tests call menu items directly and look at their
 * images, sizes and children instead.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/EventListenerTouch.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "support/HeadlessApp.h"

namespace
{

using namespace engine;
using Log = std::vector<std::string>;

// Items may outlive a test inside the Director's scene, so their log outlives it too.
Log log;

// Each override logs before it calls the base class, so a line stands ahead of whatever the base
// call triggers. That is why "A activate" comes before "A callback", which is logged from inside
// MenuItem::activate.
class LoggingItem : public MenuItem
{
public:
    static LoggingItem* make(const std::string& name, const Vec2& position, const Size& size = Size(100, 40))
    {
        auto* item = new LoggingItem();
        // The name is captured by value because the callback runs long after this function has
        // returned.
        item->initWithCallback([name](Ref*) { log.push_back(name + " callback"); });
        item->autorelease();
        item->_name = name;
        item->setPosition(position);
        item->setContentSize(size);
        return item;
    }
    void selected() override
    {
        log.push_back(_name + " selected");
        MenuItem::selected();
    }
    void unselected() override
    {
        log.push_back(_name + " unselected");
        MenuItem::unselected();
    }
    void activate() override
    {
        log.push_back(_name + " activate");
        MenuItem::activate();
    }

private:
    std::string _name;
};

Node* sizedNode(float width, float height)
{
    Node* node = Node::create();
    node->setContentSize(Size(width, height));
    return node;
}

class MenuTest : public qxtest::HeadlessAppTest
{
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 480;

    MenuTest() : qxtest::HeadlessAppTest(kWidth, kHeight) {}

    void SetUp() override
    {
        qxtest::HeadlessAppTest::SetUp();
        // Cleared after the base set-up, so the test starts from an empty log whatever earlier
        // items wrote.
        log.clear();
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        app->stepFrames(2);
        // The touch points and the centre position are worked out from kWidth and kHeight, so a
        // window of another width would make the later checks meaningless.
        ASSERT_EQ(Director::getInstance()->getWinSize().width, kWidth);
    }

    // Adds the menu to the scene unless another parent is given, and returns it ready for touches.
    // The items must not have a parent yet.
    Menu* show(const std::vector<MenuItem*>& items, Node* parent = nullptr)
    {
        Menu* menu = Menu::createWithArray(items);
        // A menu's origin starts at the window's centre; put it at the corner so item and window points
        // agree.
        menu->setPosition(0, 0);
        (parent != nullptr ? parent : scene)->addChild(menu);
        app->stepFrames(1); // the dispatcher orders scene-graph listeners by the last visit
        return menu;
    }

    // Points are in GL coordinates (origin bottom left), as the menu sees them.
    static EAGLTouch at(float x, float y) { return EAGLTouch{5, x, kHeight - y}; }
    // `at` turns the y axis round for the app: a touch aimed at (100, 300) is sent with y = 480 -
    // 300 = 180.
    void down(float x, float y) { app->touchesBegan({at(x, y)}); }
    void move(float x, float y) { app->touchesMoved({at(x, y)}); }
    void up(float x, float y) { app->touchesEnded({at(x, y)}); }
    void tap(float x, float y)
    {
        down(x, y);
        up(x, y);
    }

    Scene* scene = nullptr;
};

// A covers (50, 80) to (150, 120) and B (50, 280) to (150, 320). Leaving A unselects it at once,
// entering B selects it, and on the lift B is unselected before it is activated.
TEST_F(MenuTest, DragFromOneItemToAnotherActivatesOnlyTheSecond)
{
    Menu* menu = show({LoggingItem::make("A", Vec2(100, 100)), LoggingItem::make("B", Vec2(100, 300))});
    down(100, 100);
    EXPECT_EQ(menu->getState(), Menu::TRACKING_TOUCH);
    move(100, 200); // between the items
    move(100, 300);
    up(100, 300);
    EXPECT_EQ(log,
              (Log{"A selected", "A unselected", "B selected", "B unselected", "B activate", "B callback"}));
    EXPECT_EQ(menu->getState(), Menu::WAITING);
}

TEST_F(MenuTest, LiftingOffEveryItemActivatesNothing)
{
    show({LoggingItem::make("A", Vec2(100, 100))});
    down(100, 100);
    // (300, 450) is outside A, so the move already unselects it and the lift finds no item to
    // activate.
    move(300, 450);
    up(300, 450);
    EXPECT_EQ(log, (Log{"A selected", "A unselected"}));
}

TEST_F(MenuTest, TouchOutsideEveryItemReachesTheListenersBehind)
{
    Node* behind = sizedNode(kWidth, kHeight);
    // Z-order -1 puts the node behind the menu, so its listener is asked only after the menu has
    // let a touch pass.
    scene->addChild(behind, -1);
    auto* listener = EventListenerTouchOneByOne::create();
    // Claims a touch wherever it lands; an entry in the log therefore means that the menu did not
    // take it.
    listener->onTouchBegan = [](Touch*, Event*)
    {
        log.push_back("behind");
        return true;
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, behind);
    show({LoggingItem::make("A", Vec2(100, 100))});

    tap(300, 450);
    EXPECT_EQ(log, (Log{"behind"}));
    log.clear();
    // On the item the menu claims and swallows the touch, so "behind" must be absent from the log.
    tap(100, 100);
    EXPECT_EQ(log, (Log{"A selected", "A unselected", "A activate", "A callback"}));
}

TEST_F(MenuTest, ItemsAreOrderedAsGivenAndTheLaterOfTwoOverlappingItemsWins)
{
    auto* a = LoggingItem::make("A", Vec2(100, 100));
    auto* b = LoggingItem::make("B", Vec2(120, 100));
    auto* c = LoggingItem::make("C", Vec2(100, 400));
    show({a, b, c});
    EXPECT_EQ(a->getLocalZOrder(), 0);
    EXPECT_EQ(b->getLocalZOrder(), 1);
    EXPECT_EQ(c->getLocalZOrder(), 2);
    // The default width of 100 makes A span x 50 to 150 and B 70 to 170, so 110 lies in both. B
    // has the higher z-order, taken from its place in the list, and gets the touch alone.
    tap(110, 100);
    EXPECT_EQ(log, (Log{"B selected", "B unselected", "B activate", "B callback"}));
}

TEST_F(MenuTest, HitBoxIsTheItemsSizeInItsOwnSpace)
{
    auto* item = LoggingItem::make("A", Vec2(200, 300)); // anchor (0.5, 0.5): box (150, 280) to (250, 320)
    EXPECT_TRUE(item->rect().equals(Rect(150, 280, 100, 40)));
    show({item});
    struct Probe
    {
        float x, y;
        bool hit;
    };
    // Injected touches land within a fraction of a point of where they were aimed.
    for (const Probe& p : {Probe{150.6f, 280.6f, true}, Probe{249.4f, 319.4f, true}, Probe{200, 300, true},
                           Probe{149, 300, false}, Probe{200, 321, false}, Probe{251, 281, false}})
    {
        log.clear();
        tap(p.x, p.y);
        EXPECT_EQ(!log.empty(), p.hit) << p.x << ", " << p.y;
    }
}

TEST_F(MenuTest, HiddenAncestorDisabledMenuAndDisabledOrHiddenItemsIgnoreTouches)
{
    Node* parent = Node::create();
    scene->addChild(parent);
    show({LoggingItem::make("A", Vec2(100, 100))}, parent);
    // The item and its menu remain visible themselves, so the menu has to look at its ancestors as
    // well to ignore this tap.
    parent->setVisible(false);
    tap(100, 100);
    EXPECT_TRUE(log.empty());

    parent->setVisible(true);
    Menu* menu = show({LoggingItem::make("B", Vec2(100, 300)), LoggingItem::make("C", Vec2(250, 300))});
    menu->setEnabled(false);
    tap(100, 300);
    EXPECT_TRUE(log.empty());

    menu->setEnabled(true);
    // Children follow the order given to `show`, so index 0 is B and index 1 is C. B stays visible
    // but disabled, C stays enabled but hidden, which tests each condition on its own.
    static_cast<MenuItem*>(menu->getChildren()[0])->setEnabled(false);
    menu->getChildren()[1]->setVisible(false);
    tap(100, 300);
    tap(250, 300);
    EXPECT_TRUE(log.empty());
}

TEST_F(MenuTest, CallbackMayRemoveTheMenuAndTheItemDuringTheLift)
{
    auto* item = LoggingItem::make("A", Vec2(100, 100));
    // Counted before the menu is added, so an equal count after the tap proves that the menu has
    // left the scene.
    const size_t before = scene->getChildrenCount();
    Menu* menu = show({item});
    // Replaces the logging callback. The item and its menu are removed while the menu is still
    // handling the lift, so both must survive until that call returns.
    item->setCallback(
        [menu, item](Ref*)
        {
            menu->removeChild(item, true);
            menu->removeFromParent();
        });
    tap(100, 100);
    EXPECT_EQ(scene->getChildrenCount(), before);
    // Nothing is left to hit. The tap only has to complete, which it would not if a listener of
    // the removed menu were still called. Neither pointer is used from here on.
    tap(100, 100);
}

TEST_F(MenuTest, LeavingTheSceneWhileTrackingUnselectsTheItem)
{
    Menu* menu = show({LoggingItem::make("A", Vec2(100, 100))});
    down(100, 100);
    // The scene gives up its reference on removal; this one keeps the menu alive so that its state
    // can be read afterwards.
    menu->retain();
    menu->removeFromParent();
    EXPECT_EQ(log, (Log{"A selected", "A unselected"}));
    EXPECT_EQ(menu->getState(), Menu::WAITING);
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    menu->release();
    // The touch that began on the menu still ends, now with no menu to receive it.
    up(100, 100);
}

TEST_F(MenuTest, DescriptionsAndLayout)
{
    Menu* menu = Menu::create();
    menu->setTag(7);
    EXPECT_EQ(menu->getDescription(), "<Menu | Tag = 7>");
    EXPECT_EQ(menu->getPosition(), Vec2(kWidth / 2.0f, kHeight / 2.0f));
    EXPECT_TRUE(menu->isIgnoreAnchorPointForPosition());
    MenuItem* item = MenuItem::create();
    item->setTag(3);
    EXPECT_EQ(item->getDescription(), "<MenuItem | tag = 3>");
    // The nullptr ends the variable argument list and is not counted as a child.
    EXPECT_EQ(Menu::create(item, nullptr)->getChildrenCount(), 1u);
}

// Each state change must leave exactly one of the three images visible. The item takes its size
// from the normal image and moves the images' anchors to (0, 0), so that they share its lower left
// corner.
TEST_F(MenuTest, SpriteItemShowsTheImageOfItsState)
{
    Node* normal = sizedNode(80, 30);
    Node* selected = sizedNode(80, 30);
    Node* disabled = sizedNode(80, 30);
    MenuItemSprite* item = MenuItemSprite::create(normal, selected, disabled);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getContentSize().width, 80);
    EXPECT_EQ(normal->getTag(), MenuItemSprite::NORMAL_TAG);
    EXPECT_EQ(selected->getTag(), MenuItemSprite::SELECTED_TAG);
    EXPECT_EQ(disabled->getTag(), MenuItemSprite::DISABLED_TAG);
    EXPECT_EQ(normal->getAnchorPoint(), Vec2(0, 0));

    auto shown = [&] {
        return std::vector<bool>{normal->isVisible(), selected->isVisible(), disabled->isVisible()};
    };
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
    item->selected();
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));
    item->unselected();
    item->setEnabled(false);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, true}));
    item->setEnabled(true);
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));

    Node* plain = sizedNode(10, 10);
    // With neither a selected nor a disabled image, the normal one has to stand in for both
    // states, or the item would vanish.
    MenuItemSprite* noDisabled = MenuItemSprite::create(plain, nullptr);
    noDisabled->setEnabled(false);
    EXPECT_TRUE(plain->isVisible());
    noDisabled->selected();
    EXPECT_TRUE(plain->isVisible());
}

TEST_F(MenuTest, SettingARolesImageAgainAddsItOnce)
{
    Node* normal = sizedNode(80, 30);
    Node* selected = sizedNode(80, 30);
    Node* disabled = sizedNode(80, 30);
    MenuItemSprite* item = MenuItemSprite::create(normal, nullptr);
    item->setSelectedImage(selected);
    // The repeated calls pass the node that already holds the role, which must neither add it
    // twice nor remove it: three roles, three children.
    item->setSelectedImage(selected);
    item->setDisabledImage(disabled);
    item->setDisabledImage(disabled);
    EXPECT_EQ(item->getChildrenCount(), 3u);
    EXPECT_EQ(item->getSelectedImage(), selected);

    // The normal image cannot take another role, nor be replaced by none.
    item->setSelectedImage(normal);
    EXPECT_EQ(item->getSelectedImage(), selected);
    item->setNormalImage(nullptr);
    EXPECT_EQ(item->getNormalImage(), normal);

    // A different node does replace the old one: the former normal image loses its parent, the
    // count stays at 3 and the item takes the new width.
    Node* bigger = sizedNode(120, 50);
    item->setNormalImage(bigger);
    EXPECT_EQ(item->getContentSize().width, 120);
    EXPECT_EQ(normal->getParent(), nullptr);
    EXPECT_EQ(item->getChildrenCount(), 3u);
}

TEST_F(MenuTest, ImageItemsFromFilesAndSpriteFrames)
{
    const std::string image = std::string(QX_TEST_FIXTURES) + "/actions/walk_sheet.png";
    int calls = 0;
    // The empty path means no disabled image. The callback holds a reference to the local counter,
    // so the item must not be activated after this test ends.
    MenuItemImage* item = MenuItemImage::create(image, image, "", [&](Ref*) { ++calls; });
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->getNormalImage(), nullptr);
    ASSERT_NE(item->getSelectedImage(), nullptr);
    EXPECT_EQ(item->getDisabledImage(), nullptr);
    EXPECT_EQ(item->getContentSize().width, 32);
    EXPECT_EQ(item->getContentSize().height, 8);

    // A missing file gives no image; the item still works.
    MenuItemImage* missing = MenuItemImage::create(image + ".missing", "", [&](Ref*) { ++calls; });
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getNormalImage(), nullptr);
    // Activation does not depend on an image. The count of 1 also shows that the first item's
    // callback has not run.
    missing->activate();
    EXPECT_EQ(calls, 1);

    auto* texture = static_cast<Sprite*>(item->getNormalImage())->getTexture();
    MenuItemImage* framed = MenuItemImage::create();
    ASSERT_NE(framed, nullptr);
    EXPECT_EQ(framed->getChildrenCount(), 0u);
    framed->setNormalSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, 8, 8)));
    framed->setSelectedSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(8, 0, 8, 8)));
    framed->setDisabledSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(16, 0, 8, 8)));
    // A second frame for the same role replaces the first, so there are still three children and
    // the selected image now starts at x = 24 in the sheet, not 8.
    framed->setSelectedSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(24, 0, 8, 8)));
    EXPECT_EQ(framed->getChildrenCount(), 3u);
    EXPECT_EQ(framed->getContentSize().width, 8);
    EXPECT_EQ(static_cast<Sprite*>(framed->getSelectedImage())->getTextureRect().origin.x, 24);
    framed->setEnabled(false);
    EXPECT_TRUE(framed->getDisabledImage()->isVisible());
    EXPECT_FALSE(framed->getNormalImage()->isVisible());
}

} // namespace
