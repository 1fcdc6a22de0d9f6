/*
 * Runs the menu in which god points unlock abilities. The layer copies the list of the chosen tab
 * out of the savedata, and its table asks the layer for rows and hands each row one entry of that
 * list. A press on a row's button travels from node to cell to menu, which asks for confirmation
 * in a message window. Once confirmed, the savedata is changed first, and then the list, the
 * balance and the parts of the HUD or scene that depend on the ability are refreshed.
 */
#include "game/menu/CUpgradeMenu.h"

#include "engine/controls/ControlButton.h"
#include "engine/platform/Touch.h"
#include "engine/text/Label.h"
#include "game/common/NodeUtility.h"
#include "game/common/SoundEffect.h"
#include "game/hud/CCockpit.h"
#include "game/menu/MenuFactory.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/TutorialTalks.h"
#include "game/services/CQuoraxSound.h"
#include "game/ui/CAchievementNotification.h"
#include "game/ui/CBaseScene.h"
#include "game/ui/CInstantMessageWindow.h"
#include "game/ui/CMessageWindow.h"
#include "game/ui/CScrollMark.h"
#include "game/ui/CValueIndicator.h"

#include <cstdio>
#include <memory>
#include <new>

namespace
{

// Height of the table's lower edge above the window's lower edge; the table is anchored at its
// bottom left corner.
const float kViewBottom = 168.0f;
const int kTableZ = 4;

} // namespace

// --- CUpgradeNode ---

bool CUpgradeNode::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    // Requests for another target are left alone, so that a same-named member of another owner is
    // not taken for this node's.
    if (target != this)
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpNameLabel);
    QX_LB_MEMBER(name, node, mpTextLabel);
    QX_LB_MEMBER(name, node, mpStatusLabel);
    QX_LB_MEMBER(name, node, mpButton);
    QX_LB_MEMBER(name, node, mpNewNode);
    return true;
}

layoutreader::SEL_ControlHandler CUpgradeNode::onResolveLBControlSelector(engine::Ref* target,
                                                                          const char* name)
{
    if (target != this)
    {
        return nullptr;
    }
    QX_LB_CONTROL_SELECTOR(name, CUpgradeNode::onGetButtonPushed);
    return nullptr;
}

// Rows are reused for other abilities while the table scrolls, so both branches set the button's
// visibility and the status text anew. A value set in one branch only would linger from the
// ability shown before.
void CUpgradeNode::setup(const CUpgradeData& upgrade)
{
    mpNameLabel->setString(upgrade.name);
    mpTextLabel->setString(upgrade.text);
    // Drops the price left by the previous ability; without this a reused row would stack two
    // prices on one button.
    mpButton->removeChildByTag(kPriceTag);
    const CSavedataUpgrade* upgrades = CSavedataUtility::sharedSavedataUpgrade();
    const bool unlocked = upgrades->isVisible(upgrade.id);
    if (unlocked)
    {
        mpStatusLabel->setString("已解放");
        mpButton->setVisible(false);
    }
    else
    {
        mpButton->setVisible(true);
        CGodPointIndicator* price = CGodPointIndicator::create();
        // The tag is how the next setup finds this price to remove it.
        price->setTag(kPriceTag);
        price->setValue(static_cast<int>(upgrade.cost));
        // Dark ink: white read neither on the orange button nor on the cream of a disabled one.
        price->setValueColor(engine::Color3B(43, 27, 46));
        const engine::Size size = mpButton->getContentSize();
        // Centres the price: it runs from its own origin to its right edge, so it starts half its
        // width left of the button's middle. On a button 200 wide, a right edge of 80 gives x =
        // 100 - 40 = 60, and the price spans 60 to 140. The edge is read after setValue, once the
        // number is in place.
        price->setPosition(
            engine::Vec2(size.width * 0.5f - price->getRightEdge() * 0.5f, size.height * 0.5f));
        mpButton->addChild(price);
        mpStatusLabel->setString("");
        // A balance equal to the cost is enough: 100 GP can buy an ability that costs 100, while
        // 99 leaves the button disabled.
        mpButton->setEnabled(CSavedataUtility::sharedSavedataUser()->getGp() >= upgrade.cost);
    }
    mpNewNode->setVisible(upgrades->isNew(upgrade.id) && !unlocked);
}

// Nothing happens until the row has both its cell and its menu; the cell's setup gives the first
// and tableCellAtIndex the second.
void CUpgradeNode::onGetButtonPushed(engine::Ref* /*sender*/, engine::extension::Control::EventType /*event*/)
{
    if (mpCell != nullptr && mpCell->getMenu() != nullptr)
    {
        // Works on a copy, since the cell's own data is overwritten when the table reuses the row.
        const CUpgradeData upgrade = mpCell->getUpgrade();
        mpCell->getMenu()->onGetButtonPushed(upgrade);
    }
}

// --- CUpgradeCell ---

CUpgradeCell* CUpgradeCell::create()
{
    return createMenuNode<CUpgradeCell>();
}

bool CUpgradeCell::init()
{
    return initWithLayout("CUpgradeCell");
}

// Fills the face, then keeps the ability for the button press, which reads it back through
// getUpgrade. The menu is not set here; the layer adds it afterwards.
void CUpgradeCell::setup(const CUpgradeData& upgrade)
{
    mpNode->setup(upgrade);
    mpNode->setCell(this);
    mUpgrade = upgrade;
}

// --- CUpgradeMenuLayer ---

bool CUpgradeMenuLayer::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpWindow);
    QX_LB_MEMBER(name, node, mpUntakenButton);
    QX_LB_MEMBER(name, node, mpTakenButton);
    QX_LB_MEMBER(name, node, mpGpNode);
    return true;
}

layoutreader::SEL_ControlHandler CUpgradeMenuLayer::onResolveLBControlSelector(engine::Ref* target,
                                                                               const char* name)
{
    if (target != this)
    {
        return nullptr;
    }
    QX_LB_CONTROL_SELECTOR(name, CUpgradeMenuLayer::onUntakenButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CUpgradeMenuLayer::onTakenButtonPushed);
    return nullptr;
}

// Needs mpWindow and mpGpNode to be assigned already. The indicator and the table are made here,
// so setup and getGpIndicator are of use only after this call.
void CUpgradeMenuLayer::onNodeLoaded(engine::Node* /*node*/, layoutreader::NodeLoader* /*loader*/)
{
    addSwallowingTouchListener(
        this,
        [this](engine::Touch* touch, engine::Event*)
        {
            // In the window's own space the test is a plain rectangle from (0, 0) to its size,
            // wherever the window stands on the screen.
            const engine::Vec2 point = mpWindow->convertTouchToNodeSpace(touch);
            const engine::Size size = mpWindow->getContentSize();
            return engine::Rect(0.0f, 0.0f, size.width, size.height).containsPoint(point);
        });
    mpGpIndicator = CGodPointIndicator::create();
    // The balance stands on the cream panel, where the indicator's white would not read.
    mpGpIndicator->setValueColor(engine::Color3B(43, 27, 46));
    mpGpNode->addChild(mpGpIndicator);
    // The layer itself is the data source: row count, row size and rows come from the three table
    // methods below.
    mpTableView = engine::extension::TableView::create(
        this, engine::Size(mpWindow->getContentSize().width, kViewHeight));
    mpTableView->setAnchorPoint(engine::Vec2::ZERO);
    mpTableView->setPosition(engine::Vec2(0.0f, kViewBottom));
    mpTableView->setVerticalFillOrder(engine::extension::TableView::VerticalFillOrder::TOP_DOWN);
    mpWindow->addChild(mpTableView, kTableZ);
    CScrollMark::createUnder(mpTableView);
}

// Reloads the table from the savedata. A kind that is neither tab keeps the present list and
// leaves the tab buttons as they are.
void CUpgradeMenuLayer::setup(unsigned kind, bool keepPosition)
{
    CSavedataUtility* save = CSavedataUtility::sharedInstance();
    if (kind == kKindUntaken)
    {
        mList = save->getAvailableUpgrades();
    }
    else if (kind == kKindTaken)
    {
        mList = save->getUnlockedUpgrades();
    }
    // Both values must be read before reloadData, which changes the content height with the number
    // of rows.
    const float oldHeight = mpTableView->getContentSize().height;
    const float oldOffset = mpTableView->getContentOffset().y;
    mpTableView->reloadData();
    if (keepPosition)
    {
        // The offset is the position of the content's lower edge, so height plus offset is its
        // top, and that sum is kept. With a view 512 high, five rows of 260 at the top have height
        // 1300 and offset -788; with four rows left the new offset is 1300 - 788 - 1040 = -528,
        // which is again the top.
        mpTableView->setContentOffset(
            engine::Vec2(0.0f, oldHeight + oldOffset - mpTableView->getContentSize().height), false);
    }
    setupButtons(kind);
}

// The open tab's button is disabled and the other one enabled, so the disabled button also marks
// which list is shown.
void CUpgradeMenuLayer::setupButtons(unsigned kind)
{
    if (kind == kKindUntaken || kind == kKindTaken)
    {
        mpUntakenButton->setEnabled(kind != kKindUntaken);
        mpTakenButton->setEnabled(kind != kKindTaken);
    }
}

void CUpgradeMenuLayer::onUntakenButtonPushed(engine::Ref* /*sender*/,
                                              engine::extension::Control::EventType /*event*/)
{
    // The other tab holds a different list, so the old scroll position is not carried over.
    setup(kKindUntaken, false);
}

void CUpgradeMenuLayer::onTakenButtonPushed(engine::Ref* /*sender*/,
                                            engine::extension::Control::EventType /*event*/)
{
    setup(kKindTaken, false);
}

engine::Size CUpgradeMenuLayer::cellSizeForTable(engine::extension::TableView* /*table*/)
{
    return engine::Size(mpWindow->getContentSize().width, kCellHeight);
}

engine::extension::TableViewCell* CUpgradeMenuLayer::tableCellAtIndex(engine::extension::TableView* table,
                                                                      ssize_t index)
{
    CUpgradeCell* cell = CUpgradeCell::dequeueOrCreate(table);
    // The sign is tested before the cast, because a negative index would turn into a huge size_t.
    if (cell != nullptr && index >= 0 && static_cast<size_t>(index) < mList.size())
    {
        cell->setup(mList[static_cast<size_t>(index)]);
        // Without the menu the row's get button would do nothing.
        cell->setMenu(mpMenu);
    }
    return cell;
}

// setup replaces mList and reloads the table in the same call, which keeps this count in step with
// the rows on show.
ssize_t CUpgradeMenuLayer::numberOfCellsInTableView(engine::extension::TableView* /*table*/)
{
    return static_cast<ssize_t>(mList.size());
}

// --- CUpgradeMenu ---

CUpgradeMenu* CUpgradeMenu::create()
{
    return createMenuNode<CUpgradeMenu>();
}

bool CUpgradeMenu::init()
{
    if (!CCockpitItem::init())
    {
        return false;
    }
    mpLayer = CUpgradeMenuLayer::createFromLB("CUpgradeMenuLayer");
    if (mpLayer == nullptr)
    {
        return false;
    }
    // The menu must be set before setup: rows take the layer's menu pointer at the moment the
    // table asks for them.
    mpLayer->setMenu(this);
    mpLayer->setup(CUpgradeMenuLayer::kKindUntaken, false);
    mpLayer->getGpIndicator()->setValue(static_cast<int>(CSavedataUtility::sharedSavedataUser()->getGp()));
    getContentLayer()->addChild(mpLayer);
    return true;
}

void CUpgradeMenu::onShow(bool /*animated*/)
{
    CSavedataUtility::sharedInstance()->showTutorialTalk(TutorialTalk::kUpgrade);
}

// NEW marks are cleared on leaving, not on opening, so they stay visible throughout the visit,
// even when an unlock rebuilds the list.
void CUpgradeMenu::onDismiss(bool /*animated*/)
{
    CSavedataUpgrade* upgrades = CSavedataUtility::sharedSavedataUpgrade();
    for (const CUpgradeData& upgrade : CSavedataUtility::sharedInstance()->getAvailableUpgrades())
    {
        upgrades->setNew(upgrade.id, false);
    }
}

void CUpgradeMenu::onGetButtonPushed(const CUpgradeData& upgrade)
{
    playSE(SoundEffect::kClick);
    CMessageWindow* window = CMessageWindow::createOnRunningScene();
    if (window == nullptr)
    {
        return;
    }
    char text[256];
    // A long ability name is cut to fit: snprintf writes at most 255 bytes and the terminator.
    std::snprintf(text, sizeof text, "使用%uGP，解放『%s』么？", upgrade.cost, upgrade.name.c_str());
    window->setMessage(text, "放弃", nullptr);
    // The message window holds the menu until it closes: a scene change under it must not leave the
    // button a dangling menu.
    retain();
    // Takes over the reference from retain. Copies of the callback share one count, so release
    // runs once, when the last copy is gone, whether or not the button was pressed. The ability is
    // captured by value, because the caller's object does not live until the answer.
    std::shared_ptr<CUpgradeMenu> menu(this, [](CUpgradeMenu* held) { held->release(); });
    window->setAddedButton("解放", [menu, upgrade] { menu->unlock(upgrade); });
    giveWayTo(window);
    window->show(true);
}

// The unlock is recorded before anything else, so it holds even if the menu has been taken off the
// screen meanwhile.
void CUpgradeMenu::unlock(const CUpgradeData& upgrade)
{
    CSavedataUtility::sharedInstance()->unlockUpgrade(upgrade.id);
    if (getParent() == nullptr)
    {
        // The menu has left the HUD: the ability is unlocked; there is nothing on screen to refresh.
        return;
    }
    CCockpit* cockpit = getCockpit();
    // These two kinds concern the running scene and are reported only in temple mode; the flag is
    // true for the table size and false for the recoil ability.
    if (upgrade.kind == AbilityKind::kTableSize || upgrade.kind == AbilityKind::kNoRecoil)
    {
        if (cockpit != nullptr && cockpit->getMode() == CCockpit::kModeTemple)
        {
            if (CBaseScene* scene = cockpit->getScene())
            {
                scene->onUpgradeUnlocked(upgrade.kind == AbilityKind::kTableSize);
            }
        }
    }
    else if (upgrade.kind == AbilityKind::kStaminaMax && cockpit != nullptr)
    {
        cockpit->updateStamina();
    }
    // Keeps the scroll position, so the player stays at the same place in the list after buying.
    mpLayer->setup(CUpgradeMenuLayer::kKindUntaken, true);
    // The balance is read again after the unlock; the indicator shows only what it is given.
    mpLayer->getGpIndicator()->setValue(static_cast<int>(CSavedataUtility::sharedSavedataUser()->getGp()));
    CInstantMessageWindow::show("解放了能力！", 0.0f, 2.0f);
    playSE(SoundEffect::kUpgrade);
    checkAchievementsByKind(AchievementCondition::kAbility);
    checkAchievementsByKind(AchievementCondition::kAllAbilities);
    checkAchievementsByKind(AchievementCondition::kEarlyStrengthened);
}
