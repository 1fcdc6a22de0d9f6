/*
 * Shows the towns as a scrolling grid of buttons and opens a detail window for the one pressed.
 * CVillageMenu::init loads the layer from its layout, gives it a pointer back to the menu and
 * calls setup, which a pushed category button calls again with its own tag. A press on a town goes
 * the other way, from the layer's listener through mpMenu to openDetailWindow. Loading has to
 * create mpScrollView before setup fills it, and setMenu has to run before a press is answered.
 */
#include "game/menu/CVillageMenu.h"

#include "engine/controls/ControlButton.h"
#include "engine/controls/ScrollView.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/Touch.h"
#include "game/common/CreateUtility.h"
#include "game/common/NodeUtility.h"
#include "game/common/SoundEffect.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseItem.h"
#include "game/data/CDatabaseVillage.h"
#include "game/hud/CCockpit.h"
#include "game/menu/CVillageButton.h"
#include "game/menu/CVillageDetailWindow.h"
#include "game/menu/MenuFactory.h"
#include "game/menu/MenuTouch.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/CSavedataVillage.h"
#include "game/services/CQuoraxSound.h"

#include <algorithm>
#include <new>

namespace
{

const float kGridTop = 80.0f;
const float kGridBottomMargin = 40.0f;
// Distance from the first column to the third, two steps of kColumnSpacing: 2 * 166 = 332. Change
// both together, or the grid is no longer centred.
const float kGridSpan = 332.0f;
const float kViewBottom = kGridViewBottom;

} // namespace

// --- CVillageMenuLayer ---

bool CVillageMenuLayer::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpScreenLayer);
    QX_LB_MEMBER(name, node, mpWindow);
    return true;
}

layoutreader::SEL_ControlHandler CVillageMenuLayer::onResolveLBControlSelector(engine::Ref* target,
                                                                               const char* name)
{
    if (target != this)
    {
        return nullptr;
    }
    QX_LB_CONTROL_SELECTOR(name, CVillageMenuLayer::onCategoryButtonPushed);
    return nullptr;
}

void CVillageMenuLayer::onNodeLoaded(engine::Node* /*node*/, layoutreader::NodeLoader* /*loader*/)
{
    // The scroll view is built in code, so mpWindow must already be assigned; the press listener
    // comes last because it takes mpScrollView.
    mpScrollView = addGridScrollView(mpWindow, kViewHeight, kViewBottom);
    keepTouchesOnWindow(this, mpWindow);
    setupButtonTouchListener();
}

void CVillageMenuLayer::setup(CItemData::Category category)
{
    engine::Node* container = mpScrollView->getContainer();
    container->removeAllChildren();
    // The old buttons have just been removed, so a press still remembered here would point at a
    // button that may be gone.
    mpPressedButton = nullptr;

    std::vector<CVillageData> towns = CDatabase::sharedDatabaseVillage()->getTownDataList();
    std::stable_sort(towns.begin(), towns.end(),
                     [](const CVillageData& a, const CVillageData& b) { return a.no < b.no; });
    const size_t count = towns.size();
    // Rounds up: 7 towns give 2 full rows and one for the remainder, so the content is 3 * 180 +
    // 40 = 580 high. No towns give 0 rows and leave just the margin of 40.
    const size_t rows = count / 3 + (count % 3 != 0 ? 1 : 0);
    const float viewWidth = mpScrollView->getViewSize().width;
    mpScrollView->setContentSize(
        engine::Size(viewWidth, static_cast<float>(rows) * kRowHeight + kGridBottomMargin));
    const float height = mpScrollView->getContentSize().height;

    const CSavedataVillage* save = CSavedataUtility::sharedSavedataVillage();
    for (size_t i = 0; i < count; ++i)
    {
        CVillageButton* button = CVillageButton::create();
        if (button == nullptr)
        {
            continue;
        }
        button->setup(towns[i]);
        button->setEnabled(true);
        // With 7 towns, index 4 falls in column 1, row 1: y is 580 - 80 - 180 = 320. Rows count
        // down from the top, so the last one lands 140 above the bottom whatever the count.
        button->setPosition(
            engine::Vec2((viewWidth - kGridSpan) / 2.0f + static_cast<float>(i % 3) * kColumnSpacing,
                         height - kGridTop - static_cast<float>(i / 3) * kRowHeight));
        container->addChild(button);
        if (save->getLevel(towns[i].id) == 0)
        {
            button->setEnabled(false);
        }
    }
    // Has to follow setContentSize, since the offset depends on the content's height.
    mpScrollView->setContentOffset(mpScrollView->minContainerOffset(), false);
    setupButtons(category);
}

void CVillageMenuLayer::setupButtons(CItemData::Category category)
{
    const CDatabaseItem* items = CDatabase::sharedDatabaseItem();
    // The tags are also the category numbers: category 3 disables button 3 and enables the other
    // four. A tag that is missing or is no ControlButton is passed over.
    for (unsigned tag = 1; tag <= 5; ++tag)
    {
        auto* button = dynamic_cast<engine::extension::ControlButton*>(
            mpScreenLayer->getChildByTag(static_cast<int>(tag)));
        if (button == nullptr)
        {
            continue;
        }
        button->setTitleForState(items->getCategoryName(static_cast<CItemData::Category>(tag)),
                                 engine::extension::Control::State::NORMAL);
        button->setEnabled(tag != static_cast<unsigned>(category));
    }
}

void CVillageMenuLayer::onCategoryButtonPushed(engine::Ref* sender,
                                               engine::extension::Control::EventType /*event*/)
{
    auto* button = dynamic_cast<engine::Node*>(sender);
    if (button != nullptr)
    {
        setup(static_cast<CItemData::Category>(button->getTag()));
    }
}

void CVillageMenuLayer::setupButtonTouchListener()
{
    addGridPressListener<CVillageButton>(mpScrollView, mpPressedButton,
                                         [this](CVillageButton* button)
                                         {
                                             const CVillageData village = button->getVillage();
                                             mpMenu->openDetailWindow(village);
                                         });
}

// --- CVillageMenu ---

CVillageMenu* CVillageMenu::create()
{
    return createMenuNode<CVillageMenu>();
}

bool CVillageMenu::init()
{
    if (!CCockpitItem::init())
    {
        return false;
    }
    mpLayer = CVillageMenuLayer::createFromLB("CVillageMenuLayer");
    if (mpLayer == nullptr)
    {
        return false;
    }
    mpLayer->setMenu(this);
    mpLayer->setup(CItemData::Category::Food);
    getContentLayer()->addChild(mpLayer);
    return true;
}

void CVillageMenu::openDetailWindow(const CVillageData& village)
{
    playSE(SoundEffect::kClick);
    CVillageDetailWindow* window = CVillageDetailWindow::create();
    // Without a window the method ends before the tabs are hidden, so they stay usable.
    if (window == nullptr)
    {
        return;
    }
    window->setup(village);
    getCockpit()->getWindowNode()->addChild(window);
    closeWithThisMenu(window);
    // The page's close tab stands where the category tabs are: they hide while the page stands.
    setCategoryTabsVisible(mpLayer->getScreenLayer(), false);
    // The callback holds a retained reference, so the menu still exists when the window goes, even
    // if nothing else keeps it by then.
    window->setGoneCallback([menu = retainedRef(this)]
                            { setCategoryTabsVisible(menu->mpLayer->getScreenLayer(), true); });
    window->show();
}
