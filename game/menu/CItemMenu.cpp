/*
 * Shows the items of one category in a scrolling grid and opens a detail page for the item that is
 * pressed. CItemMenu loads CItemMenuLayer, which fills its grid with CItemButton nodes, each
 * drawing itself through a CItemButtonNode. A press goes from the layer's grid listener to
 * CItemMenu::onItemSelected, and the page's callbacks come back from there to refresh the grid,
 * the badges or the opener. Stock and marks are read from the shared save data when the grid is
 * built, so a later change shows only after setup or setupButtons runs again. Mode and decided
 * callback are read at the press, so the opener sets them before that.
 */
#include "game/menu/CItemMenu.h"
#include "game/common/CreateUtility.h"

#include "engine/controls/ScrollView.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/common/NodeUtility.h"
#include "game/common/SoundEffect.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseItem.h"
#include "game/hud/CCockpit.h"
#include "game/menu/CItemDetailWindow.h"
#include "game/menu/MenuTouch.h"
#include "game/savedata/CSavedataItem.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/TutorialTalks.h"
#include "game/services/CQuoraxSound.h"
#include "game/ui/CAchievementNotification.h"

#include <algorithm>
#include <cstdio>

namespace
{

const float kGridTop = 80.0f;
const float kGridBottomMargin = 40.0f;
// Twice kColumnSpacing (2 x 166), the distance from the first column to the third. The two must
// change together or the rows leave the centre of the view.
const float kGridSpan = 332.0f;
const float kViewBottom = kGridViewBottom;
const float kUnknownIconScale = 3.0f;
// Dark inks: the item cells are pale, where white or orange counts did not read.
const engine::Color3B kStockColor(43, 27, 46);
const engine::Color3B kEmptyStockColor(168, 44, 58);

} // namespace

// --- CItemButtonNode ---

bool CItemButtonNode::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpBackground);
    QX_LB_MEMBER(name, node, mpCover);
    QX_LB_MEMBER(name, node, mpIcon);
    QX_LB_MEMBER(name, node, mpStockLabel);
    QX_LB_MEMBER(name, node, mpNameLabel);
    QX_LB_MEMBER(name, node, mpNewNode);
    QX_LB_MEMBER(name, node, mpProgressNode);
    return true;
}

// Fills the face from the save data at the time of the call. An item never obtained hides its name
// and stock behind a question mark, but its marks and frame are still set below.
void CItemButtonNode::setup(const CItemData& item)
{
    const CSavedataItem::Unit unit = CSavedataUtility::sharedSavedataItem()->getUnit(item.id);
    if (unit.isGet())
    {
        setSpriteFrameByName(mpIcon, item.getImageFileName());
        mpNameLabel->setString(item.name);
        // Ten digits and the terminator are the longest 32-bit count, so 16 bytes are enough.
        char text[16];
        std::snprintf(text, sizeof text, "%u", unit.stock);
        mpStockLabel->setString(text);
        mpStockLabel->setVisible(true);
        // An item that was obtained once and used up still shows its picture and name, with a 0 in
        // the empty colour.
        mpStockLabel->setColor(unit.stock > 0 ? kStockColor : kEmptyStockColor);
    }
    else
    {
        mpStockLabel->setVisible(false);
        mpNameLabel->setString("？？？？？");
        // The other branch does not put the scale back, so this relies on a fresh button, which
        // the grid creates on every rebuild.
        mpIcon->setScale(kUnknownIconScale);
        setSpriteFrameByName(mpIcon, "icon_question.png");
    }
    mpNewNode->setVisible(unit.isNew);
    // The new mark wins: an item that is both new and bonus-ready shows only the new mark, so the
    // two never stand together.
    mpProgressNode->setVisible(!unit.isNew && CSavedataUtility::sharedInstance()->isBonusReady(item.id));
    setScale9SpriteFrameByName(mpBackground, item.getFrameFileName(unit.isBonus()));
}

bool CItemButtonNode::hitTest(engine::Touch* touch) const
{
    // Converting the touch into the frame's own space lets the test ignore where the grid is
    // scrolled to.
    const engine::Vec2 point = mpBackground->convertTouchToNodeSpace(touch);
    const engine::Size size = mpBackground->getContentSize();
    return engine::Rect(0.0f, 0.0f, size.width, size.height).containsPoint(point);
}

// --- CItemButton ---

CItemButton* CItemButton::create()
{
    return createAutoreleased<CItemButton>();
}

bool CItemButton::init()
{
    if (!engine::Node::init())
    {
        return false;
    }
    // Without the layout the button is useless, so init fails; the other methods use mpNode
    // unchecked and count on this.
    mpNode = CItemButtonNode::createFromLB("CItemButton");
    if (mpNode == nullptr)
    {
        return false;
    }
    addChild(mpNode);
    return true;
}

void CItemButton::setItem(const CItemData& item)
{
    mpNode->setup(item);
    mpNode->setItemButton(this);
    // A copy is kept because the list the item comes from is local to CItemMenuLayer::setup and is
    // gone by the time a press asks for getItem.
    mItem = item;
}

void CItemButton::setEnabled(bool enabled)
{
    mEnabled = enabled;
    mpNode->getCover()->setVisible(!enabled);
}

// Shares the cover with setEnabled: releasing a press would also lighten a disabled button, so
// this is meant for enabled ones.
void CItemButton::setPressed(bool pressed)
{
    mpNode->getCover()->setVisible(pressed);
}

void CItemButton::hideNewMark()
{
    mpNode->getNewNode()->setVisible(false);
}

bool CItemButton::hitTest(engine::Touch* touch) const
{
    return mpNode->hitTest(touch);
}

// --- CItemMenuLayer ---

bool CItemMenuLayer::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpScreenLayer);
    QX_LB_MEMBER(name, node, mpWindow);
    return true;
}

layoutreader::SEL_ControlHandler CItemMenuLayer::onResolveLBControlSelector(engine::Ref* target,
                                                                            const char* name)
{
    if (target != this)
    {
        return nullptr;
    }
    QX_LB_CONTROL_SELECTOR(name, CItemMenuLayer::onCategoryButtonPushed);
    return nullptr;
}

void CItemMenuLayer::onNodeLoaded(engine::Node* /*node*/, layoutreader::NodeLoader* /*loader*/)
{
    // The scroll view has to exist before the press listener is set up on it, and setup fills it
    // later.
    mpScrollView = addGridScrollView(mpWindow, kViewHeight, kViewBottom);
    keepTouchesOnWindow(this, mpWindow);
    setupButtonTouchListener();
}

// Throws the old buttons away and builds new ones, so pointers to grid buttons do not survive this
// call.
void CItemMenuLayer::setup(CItemData::Category category, bool keepOffset)
{
    mCategory = category;
    engine::Node* container = mpScrollView->getContainer();
    container->removeAllChildren();
    // The pressed button was one of the children just removed; keeping the pointer would leave it
    // dangling.
    mpPressedButton = nullptr;

    const std::vector<CItemData> items = CDatabase::sharedDatabaseItem()->getDataListByCategory(category);
    const size_t count = items.size();
    // Rounds up to whole rows: 7 items give 2 + 1 = 3 rows, 6 items give 2, and an empty category
    // gives 0.
    const size_t rows = count / 3 + (count % 3 != 0 ? 1 : 0);
    const float viewWidth = mpScrollView->getViewSize().width;
    // Read before the content is resized, so that keepOffset restores the position the player had.
    const engine::Vec2 offset = mpScrollView->getContentOffset();
    mpScrollView->setContentSize(
        engine::Size(viewWidth, static_cast<float>(rows) * kRowHeight + kGridBottomMargin));
    const float height = mpScrollView->getContentSize().height;

    const CSavedataItem* save = CSavedataUtility::sharedSavedataItem();
    for (size_t i = 0; i < count; ++i)
    {
        CItemButton* button = CItemButton::create();
        if (button == nullptr)
        {
            // The slot stays empty, since positions come from the index and not from the number of
            // buttons made.
            continue;
        }
        const CItemData& item = items[i];
        button->setItem(item);
        button->setEnabled(true);
        // Items already chosen by the opener are compared by id alone and cannot be picked again.
        if (std::any_of(mSelectedItems.begin(), mSelectedItems.end(),
                        [&item](const CItemData& selected) { return selected.id == item.id; }))
        {
            button->setEnabled(false);
        }
        // Rows run downward from the top of the content. With 7 items the height is 3 x 180 + 40 =
        // 580; index 4 is column 1, row 1, so it lands at the middle of the view's width and at y
        // = 580 - 80 - 180 = 320.
        button->setPosition(
            engine::Vec2((viewWidth - kGridSpan) * 0.5f + static_cast<float>(i % 3) * kColumnSpacing,
                         height - kGridTop - static_cast<float>(i / 3) * kRowHeight));
        container->addChild(button);
        if (!save->isGet(item.id))
        {
            button->setEnabled(false);
        }
    }
    if (keepOffset)
    {
        mpScrollView->setContentOffset(offset, false);
    }
    else
    {
        // The first row lies at the top of the content, which the minimum offset brings into view.
        mpScrollView->setContentOffset(mpScrollView->minContainerOffset(), false);
    }
    setupButtons(category);
}

// Also called alone when a detail page has gone, to refresh the badges without rebuilding the
// grid.
void CItemMenuLayer::setupButtons(CItemData::Category category)
{
    const CDatabaseItem* database = CDatabase::sharedDatabaseItem();
    const CSavedataItem* save = CSavedataUtility::sharedSavedataItem();
    const CSavedataUtility* utility = CSavedataUtility::sharedInstance();
    for (unsigned tag = 1; tag <= 5; ++tag)
    {
        // The tag doubles as the category value: tag 3 is category 3 and its badge has tag 103. A
        // change to the enum's values must be matched in the layout.
        const auto kind = static_cast<CItemData::Category>(tag);
        if (auto* button = dynamic_cast<engine::extension::ControlButton*>(
                mpScreenLayer->getChildByTag(static_cast<int>(tag))))
        {
            button->setTitleForState(database->getCategoryName(kind),
                                     engine::extension::Control::State::NORMAL);
            // The open category's button is disabled, which marks it and keeps it from rebuilding
            // the same grid.
            button->setEnabled(kind != category);
        }
        if (engine::Node* badge = mpScreenLayer->getChildByTag(static_cast<int>(100 + tag)))
        {
            const std::vector<CItemData> items = database->getDataListByCategory(kind);
            badge->setVisible(std::any_of(items.begin(), items.end(),
                                          [save, utility](const CItemData& item) {
                                              return save->isNew(item.id) || utility->isBonusReady(item.id);
                                          }));
        }
    }
}

void CItemMenuLayer::onCategoryButtonPushed(engine::Ref* sender,
                                            engine::extension::Control::EventType /*event*/)
{
    if (auto* button = dynamic_cast<engine::Node*>(sender))
    {
        // Another category has its own length, so the old offset is dropped.
        setup(static_cast<CItemData::Category>(button->getTag()), false);
    }
}

void CItemMenuLayer::setupButtonTouchListener()
{
    addGridPressListener<CItemButton>(mpScrollView, mpPressedButton,
                                      [this](CItemButton* button)
                                      {
                                          // The listener is installed while the layout loads,
                                          // before CItemMenu::init has set the menu.
                                          if (mpItemMenu != nullptr)
                                          {
                                              mpItemMenu->onItemSelected(button->getItem());
                                          }
                                      });
}

// --- CItemMenu ---

CItemMenu* CItemMenu::create()
{
    return createAutoreleased<CItemMenu>();
}

bool CItemMenu::init()
{
    if (!CCockpitItem::init())
    {
        return false;
    }
    mpLayer = CItemMenuLayer::createFromLB("CItemMenuLayer");
    if (mpLayer == nullptr)
    {
        return false;
    }
    // Set before the layer is shown, because presses are passed on through this pointer.
    mpLayer->setItemMenu(this);
    mpLayer->setup(CItemData::Food, false);
    getContentLayer()->addChild(mpLayer);
    return true;
}

void CItemMenu::setSelectedItems(const std::vector<CItemData>& items)
{
    mpLayer->setSelectedItems(items);
    // Chosen items are disabled only while the grid is built, and init has already built one
    // without them.
    mpLayer->setup(CItemData::Food, false);
}

void CItemMenu::setItemDecidedCallback(const std::function<void(const CItemData&)>& callback)
{
    if (callback)
    {
        // Wrapping an empty function would give a non-empty one that throws when called, hence the
        // separate branch for it.
        mItemDecidedCallback = [callback](CItemData item) { callback(item); };
    }
    else
    {
        mItemDecidedCallback = nullptr;
    }
}

void CItemMenu::onShow(bool /*animated*/)
{
    if (CSavedataUtility::sharedInstance()->showTutorialTalk(TutorialTalk::kItemBook))
    {
        // The temple's pointer to the book is no longer needed once the book explained itself.
        CSavedataUtility::sharedSavedataUser()->setTutorialFlag(TutorialTalk::kTempleBook, true);
    }
    checkAchievementsByKind(AchievementCondition::kItemBook);
}

CItemMenu::~CItemMenu()
{
    if (mpDetailWindow != nullptr)
    {
        // Balances the retain in onItemSelected if the page was not closed through
        // closeDetailWindow.
        mpDetailWindow->release();
    }
}

void CItemMenu::closeDetailWindow()
{
    CItemDetailWindow* window = mpDetailWindow;
    // Cleared first, so that the page's gone callback finds either no page or the newer one, never
    // this one.
    mpDetailWindow = nullptr;
    if (window == nullptr)
    {
        return;
    }
    if (window->getParent() != nullptr)
    {
        if (window->getLayer()->isReady())
        {
            window->dismiss();
        }
        else
        {
            // Still growing (or already shrinking): it cannot scale out, so it goes at once.
            window->removeFromParent();
        }
    }
    // Gives up the menu's own reference last; the window is used until here.
    window->release();
}

void CItemMenu::onDismiss(bool /*animated*/)
{
    closeDetailWindow();
    if (mCloseCallback)
    {
        // A copy: the callback may replace itself or release the menu.
        const std::function<void()> callback = mCloseCallback;
        callback();
    }
}

// Taken by value: the button the item comes from may be removed by a rebuild while the page
// stands.
void CItemMenu::onItemSelected(CItemData item)
{
    playSE(SoundEffect::kClick);
    CItemDetailWindow* window = CItemDetailWindow::create();
    if (window == nullptr)
    {
        return;
    }
    // Closed only after the new page exists, so a failed create leaves the old one standing. It
    // also precedes hiding the tabs, which the old page's gone callback may show again.
    closeDetailWindow();
    window->retain();
    mpDetailWindow = window;
    // The page's close tab stands where the category tabs are: they hide while a page stands.
    setCategoryTabsVisible(mpLayer->getScreenLayer(), false);
    window->setGoneCallback(
        [menu = retainedRef(this), window]
        {
            // A page replaced by another must not bring the tabs back under its successor: they
            // return only if no page, or this one, is current.
            if (menu->mpDetailWindow == nullptr || menu->mpDetailWindow == window)
            {
                setCategoryTabsVisible(menu->mpLayer->getScreenLayer(), true);
                menu->mpLayer->setupButtons(menu->mpLayer->getCategory());
            }
        });
    window->setup(item, mMode == kModeRequest || mMode == kModeOffering, mMode == kModeBook);
    if (mMode == kModeOffering)
    {
        window->setDecideButtonTitle("使用这个道具");
    }
    if (getCockpit() != nullptr)
    {
        getCockpit()->getWindowNode()->addChild(window);
    }
    else
    {
        addChild(window);
    }
    // The window may outlive the menu (the opener closes the menu on a choice): it keeps its own copy.
    window->setDecideCallback(
        [decided = mItemDecidedCallback, item]
        {
            if (decided)
            {
                decided(item);
            }
        });
    if (mMode == kModeBook)
    {
        // The grid does not follow the save data by itself, so it is rebuilt after a give, at the
        // same scroll position.
        window->setGiveCallback([this] { mpLayer->setup(mpLayer->getCategory(), true); });
    }
    window->show();
}
