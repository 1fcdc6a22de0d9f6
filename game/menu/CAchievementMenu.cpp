/*
 * Shows the player's titles as a scrolling table with three filter tabs and an earned counter.
 * Choosing a tab rebuilds mList from the saved achievement units and the title database, then
 * reloads the table, whose data source callbacks read that list and fill reusable cells. Each
 * cell's node decides how much of a title to reveal, from the saved cleared state and the title's
 * display value. The table is made while the layout loads, so the layer has to be loaded before
 * its setup() is called.
 */
#include "game/menu/CAchievementMenu.h"
#include "game/common/CreateUtility.h"

#include "engine/platform/Touch.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "game/common/NodeUtility.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseAchievement.h"
#include "game/savedata/CSavedataAchievement.h"
#include "game/savedata/CSavedataCombo.h"
#include "game/savedata/CSavedataItem.h"
#include "game/savedata/CSavedataLog.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/TutorialTalks.h"
#include "game/ui/CScrollMark.h"

#include <cstdio>

namespace
{

const float kViewBottom = 180.0f;
const int kTableZ = 4;
const unsigned kMaxCountedFestivals = 30;

} // namespace

// --- CAchievementNode ---

bool CAchievementNode::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpBackground);
    QX_LB_MEMBER(name, node, mpIcon);
    QX_LB_MEMBER(name, node, mpNameLabel);
    QX_LB_MEMBER(name, node, mpTextLabel);
    QX_LB_MEMBER(name, node, mpProgressLabel);
    QX_LB_MEMBER(name, node, mpCover);
    return true;
}

// Picks the saved counter that belongs to the title's condition type. A false result tells the
// caller to show no progress; for an unlisted type count is left untouched.
bool CAchievementNode::currentCount(const CAchievementData& achievement, unsigned& count)
{
    const CSavedataLog* log = CSavedataUtility::sharedSavedataLog();
    switch (achievement.type)
    {
    case AchievementCondition::kOfferings:
        count = log->getShrine();
        return true;
    case AchievementCondition::kCombos:
        count = CSavedataUtility::sharedSavedataCombo()->getDiscoveredCount();
        // The limit is tested on the title's target, not on the number discovered: a target of 30
        // still shows progress, 31 does not, although count has been written in both cases.
        return achievement.value <= kMaxCountedFestivals;
    case AchievementCondition::kFevers:
        count = log->getFever();
        return true;
    case AchievementCondition::kItemBook:
        count = CSavedataUtility::sharedSavedataItem()->getCompletionRate();
        return true;
    case AchievementCondition::kOrders:
        count = log->getOrder();
        return true;
    case AchievementCondition::kRocks:
        count = log->getRock();
        return true;
    case AchievementCondition::kMagma:
        count = log->getMagma();
        return true;
    case AchievementCondition::kIce:
        count = log->getIce();
        return true;
    case AchievementCondition::kMissions:
        count = log->getMission();
        return true;
    case AchievementCondition::kTreasures:
        count = log->getTreasure();
        return true;
    case AchievementCondition::kGreetings:
        count = log->getHello();
        return true;
    default:
        return false;
    }
}

// Draws one of three states: earned (name and text), unearned with display 2 (text and perhaps
// progress) or unearned with any other display value (placeholders only). Cells are reused, so
// every path sets the name, text, progress and cover again.
void CAchievementNode::setup(const CAchievementData& achievement)
{
    // Cleared up front because the early returns below never write it; a reused cell would
    // otherwise keep the progress of its former title.
    mpProgressLabel->setString("");
    if (CSavedataUtility::sharedSavedataAchievement()->isCleared(achievement.id))
    {
        mpNameLabel->setString(achievement.name);
        mpTextLabel->setString(achievement.text);
        mpCover->setVisible(false);
        return;
    }
    mpNameLabel->setString("???");
    mpCover->setVisible(true);
    if (achievement.display != 2)
    {
        mpTextLabel->setString("?????");
        return;
    }
    mpTextLabel->setString(achievement.text);
    unsigned count = 0;
    if (currentCount(achievement, count))
    {
        // 48 bytes hold the longest result: 10 digits, the slash, 20 digits and the terminator
        // make 32. A count of 7 against a target of 10 reads "7/10".
        char text[48];
        std::snprintf(text, sizeof(text), "%u/%llu", count,
                      static_cast<unsigned long long>(achievement.value));
        mpProgressLabel->setString(text);
    }
}

// --- CAchievementCell ---

CAchievementCell* CAchievementCell::create()
{
    return createAutoreleased<CAchievementCell>();
}

bool CAchievementCell::init()
{
    return initWithLayout("CAchievementCell");
}

void CAchievementCell::setup(const CAchievementData& achievement)
{
    mpNode->setup(achievement);
    mAchievement = achievement;
}

// --- CAchievementMenuLayer ---

bool CAchievementMenuLayer::onAssignLBMemberVariable(engine::Ref* target, const char* name,
                                                     engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpScreenLayer);
    QX_LB_MEMBER(name, node, mpWindow);
    QX_LB_MEMBER(name, node, mpProgressLabel);
    return true;
}

layoutreader::SEL_ControlHandler CAchievementMenuLayer::onResolveLBControlSelector(engine::Ref* target,
                                                                                   const char* name)
{
    if (target != this)
    {
        return nullptr;
    }
    QX_LB_CONTROL_SELECTOR(name, CAchievementMenuLayer::onKindButtonPushed);
    return nullptr;
}

void CAchievementMenuLayer::onNodeLoaded(engine::Node* /*node*/, layoutreader::NodeLoader* /*loader*/)
{
    addSwallowingTouchListener(this, [this](engine::Touch* touch, engine::Event*)
                               { return mpWindow->getBoundingBox().containsPoint(touch->getLocation()); });
    // The layer itself is the data source, so the table reads mList through the callbacks below.
    // The view is 4 * 120 = 480 high and starts at 180, so it covers 180 to 660 in the window.
    mpTableView = engine::extension::TableView::create(
        this, engine::Size(mpWindow->getContentSize().width, kViewHeight));
    mpTableView->setAnchorPoint(engine::Vec2::ZERO);
    mpTableView->setPosition(engine::Vec2(0.0f, kViewBottom));
    mpTableView->setVerticalFillOrder(engine::extension::TableView::VerticalFillOrder::TOP_DOWN);
    mpWindow->addChild(mpTableView, kTableZ);
    CScrollMark::createUnder(mpTableView);
    // Set once: the tabs do not change it.
    mpProgressLabel->setString(progressText());
}

// Unearned special titles are taken off the total so that it does not give away their existence.
// With 50 titles, 10 of them earned, and 3 special ones of which 1 is earned, hidden is 2 and the
// text is "10/48". The subtraction is unsigned and relies on getCount() including the special
// titles.
std::string CAchievementMenuLayer::progressText()
{
    const CSavedataAchievement* earned = CSavedataUtility::sharedSavedataAchievement();
    unsigned hidden = 0;
    for (const CAchievementData& special : CDatabase::sharedDatabaseAchievement()->getSpecialDataList())
    {
        hidden += earned->isCleared(special.id) ? 0 : 1;
    }
    char text[32];
    std::snprintf(text, sizeof(text), "%u/%u", earned->getClearedCount(), earned->getCount() - hidden);
    return text;
}

// Rebuilds the list for one tab. A kind outside the three leaves the list empty and all tab
// buttons enabled.
void CAchievementMenuLayer::setup(unsigned kind)
{
    mList.clear();
    const CSavedataAchievement* earned = CSavedataUtility::sharedSavedataAchievement();
    std::vector<CSavedataAchievement::Unit> units;
    switch (kind)
    {
    case kKindAll:
        units = earned->getUnits();
        break;
    case kKindCleared:
        units = earned->getClearedUnits();
        break;
    case kKindUncleared:
        units = earned->getUnclearedUnits();
        break;
    default:
        break;
    }
    const CDatabaseAchievement* titles = CDatabase::sharedDatabaseAchievement();
    for (const CSavedataAchievement::Unit& unit : units)
    {
        const CAchievementData title = titles->getData(unit.id);
        // Special titles show only once earned.
        if (title.display < 3 || unit.cleared)
        {
            mList.push_back(title);
        }
    }
    // Must come after mList is complete, since the table asks this layer for the row count and the
    // cells.
    mpTableView->reloadData();
    setupButtons(kind);
}

// The layout's button tags double as Kind values. The result is null when the screen layer is not
// bound or the tagged child is not a control button, so callers check it.
engine::extension::ControlButton* CAchievementMenuLayer::getKindButton(unsigned kind) const
{
    return mpScreenLayer != nullptr ? dynamic_cast<engine::extension::ControlButton*>(
                                          mpScreenLayer->getChildByTag(static_cast<int>(kind)))
                                    : nullptr;
}

void CAchievementMenuLayer::setupButtons(unsigned kind)
{
    for (unsigned tag = kKindAll; tag <= kKindUncleared; ++tag)
    {
        if (engine::extension::ControlButton* button = getKindButton(tag))
        {
            button->setEnabled(tag != kind);
        }
    }
}

void CAchievementMenuLayer::onKindButtonPushed(engine::Ref* sender,
                                               engine::extension::Control::EventType /*event*/)
{
    if (auto* node = dynamic_cast<engine::Node*>(sender))
    {
        // The tag of the pressed button is the kind to show, so a tab needs no handler of its own.
        setup(static_cast<unsigned>(node->getTag()));
    }
}

engine::Size CAchievementMenuLayer::cellSizeForTable(engine::extension::TableView* /*table*/)
{
    return engine::Size(mpWindow->getContentSize().width, kCellHeight);
}

engine::extension::TableViewCell* CAchievementMenuLayer::tableCellAtIndex(engine::extension::TableView* table,
                                                                          ssize_t index)
{
    CAchievementCell* cell = CAchievementCell::dequeueOrCreate(table);
    // The sign is checked before the cast, because a negative index would turn into a huge
    // unsigned one. Outside the list the cell is returned without being filled.
    if (cell != nullptr && index >= 0 && static_cast<size_t>(index) < mList.size())
    {
        cell->setup(mList[static_cast<size_t>(index)]);
    }
    return cell;
}

ssize_t CAchievementMenuLayer::numberOfCellsInTableView(engine::extension::TableView* /*table*/)
{
    return static_cast<ssize_t>(mList.size());
}

// --- CAchievementMenu ---

CAchievementMenu* CAchievementMenu::create()
{
    return createAutoreleased<CAchievementMenu>();
}

bool CAchievementMenu::init()
{
    // The base goes first, as the content layer used at the end comes from it.
    if (!CCockpitItem::init())
    {
        return false;
    }
    mpLayer = CAchievementMenuLayer::createFromLB("CAchievementMenuLayer");
    if (mpLayer == nullptr)
    {
        return false;
    }
    mpLayer->setAchievementMenu(this);
    // Relies on the table that onNodeLoaded() creates during the layout load; the menu opens on
    // the tab with all titles.
    mpLayer->setup(CAchievementMenuLayer::kKindAll);
    getContentLayer()->addChild(mpLayer);
    return true;
}

void CAchievementMenu::onShow(bool /*animated*/)
{
    // Requested on showing rather than in init(), so creating the menu alone does not bring up the
    // talk.
    CSavedataUtility::sharedInstance()->showTutorialTalk(TutorialTalk::kAchievement);
}
