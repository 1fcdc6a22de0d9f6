/*
 * Lists one map's missions whose rewards are still to be collected, and pays a reward when its
 * button is pushed. open builds the window, fills the list and shows it; the layer is the table's
 * data source and sets up a cell for each row asked for. A push travels from the node through the
 * cell and the layer's callback to the window, which saves the collection and pays. The layer then
 * sets the same cell up again, and the cell reads its new state from the save data. The list is a
 * snapshot taken in setup, so a collected row stays until the next setup.
 */
#include "game/menu/CRummyMissionWindow.h"
#include "game/common/CreateUtility.h"

#include "engine/controls/ControlButton.h"
#include "engine/platform/Touch.h"
#include "engine/text/Label.h"
#include "game/common/NodeUtility.h"
#include "game/common/SoundEffect.h"
#include "game/common/Utility.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseGameParameter.h"
#include "game/data/CDatabaseRummyMission.h"
#include "game/data/CDatabaseVillage.h"
#include "game/data/CGimmickRow.h"
#include "game/data/CMapData.h"
#include "game/hud/CCockpit.h"
#include "game/savedata/CSavedataMap.h"
#include "game/savedata/CSavedataRummyMission.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/TutorialTalks.h"
#include "game/services/CQuoraxSound.h"
#include "game/ui/CBaseScene.h"
#include "game/ui/CInstantMessageWindow.h"
#include "game/ui/CScrollMark.h"

#include <cstdio>

namespace
{

const float kViewBottom = 30.0f;
const int kTableZ = 1;
const float kMessageSeconds = 2.0f;

} // namespace

// --- CRummyMissionNode ---

bool CRummyMissionNode::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpBackground);
    QX_LB_MEMBER(name, node, mpButtonNode);
    QX_LB_MEMBER(name, node, mpNoLabel);
    QX_LB_MEMBER(name, node, mpRewardLabel);
    QX_LB_MEMBER(name, node, mpTextLabel);
    QX_LB_MEMBER(name, node, mpProgressLabel);
    QX_LB_MEMBER(name, node, mpGetButton);
    QX_LB_MEMBER(name, node, mpCover);
    return true;
}

layoutreader::SEL_ControlHandler CRummyMissionNode::onResolveLBControlSelector(engine::Ref* target,
                                                                               const char* name)
{
    if (target != this)
    {
        return nullptr;
    }
    QX_LB_CONTROL_SELECTOR(name, CRummyMissionNode::onGetButtonPushed);
    return nullptr;
}

// For kVillage the mission's value is a village's key, and that village's name replaces the
// placeholder in the text. The other types use value differently, so their text is returned before
// any village lookup.
std::string CRummyMissionNode::missionText(const CRummyMissionData& mission)
{
    if (mission.type != MissionKind::kVillage)
    {
        return mission.text;
    }
    const std::string village = CDatabase::sharedDatabaseVillage()->getData(mission.value).name;
    return replaceAll(mission.text, "<villagename>", village);
}

// Counts what the mission's own map has so far against the value to reach: 12 green cells with a
// value of 50 give "12/50". The count is not capped, so it may exceed the goal. A type that is
// neither green cells nor tied to a gimmick row keeps the defaults and reads "0/1".
std::string CRummyMissionNode::progressText(const CRummyMissionData& mission)
{
    unsigned count = 0;
    unsigned goal = 1;
    const CSavedataUtility* save = CSavedataUtility::sharedInstance();
    if (mission.type == MissionKind::kGreenCells)
    {
        count = CSavedataUtility::sharedSavedataMap(mission.map)->getGreenCount();
        goal = mission.value;
    }
    else if (gimmickrows::findByMissionType(mission.type) != nullptr)
    {
        count =
            save->getClearedGimmickCount(mission.map, CSavedataUtility::getMissionGimmickKind(mission.type));
        goal = mission.value;
    }
    // Two 32-bit numbers of up to 10 digits, the slash and the terminator need 22 bytes.
    char text[32];
    std::snprintf(text, sizeof(text), "%u/%u", count, goal);
    return text;
}

// Picks one of three states: reward collected, mission not yet fulfilled, or fulfilled with the
// reward waiting. The collected flag is tested first, so a paid mission keeps reading "CLEAR!"
// whatever its counts do later. Each branch sets the button node, progress label and cover,
// because a reused cell still carries the look of its former row.
void CRummyMissionNode::setup(const CRummyMissionData& mission)
{
    char no[16];
    std::snprintf(no, sizeof(no), "No.%u", mission.no);
    mpNoLabel->setString(no);
    mpTextLabel->setString(missionText(mission));
    if (CSavedataUtility::sharedSavedataRummyMission()->isCleared(mission.id))
    {
        mpButtonNode->setVisible(false);
        mpProgressLabel->setString("CLEAR!");
        mpCover->setVisible(false);
    }
    else if (!CSavedataUtility::sharedInstance()->isRummyMissionCleared(mission.id))
    {
        mpButtonNode->setVisible(false);
        mpProgressLabel->setString(progressText(mission));
        mpCover->setVisible(true);
    }
    else
    {
        mpRewardLabel->setString(std::to_string(mission.reward));
        mpButtonNode->setVisible(true);
        mpProgressLabel->setString("");
        mpCover->setVisible(false);
    }
}

// World position of the button node's anchor point, which is its centre when the anchor lies in
// the middle. The reward icon pops up from here.
engine::Vec2 CRummyMissionNode::getCenterPoint() const
{
    return mpButtonNode->convertToWorldSpace(mpButtonNode->getAnchorPointInPoints());
}

void CRummyMissionNode::onGetButtonPushed(engine::Ref* /*sender*/,
                                          engine::extension::Control::EventType /*event*/)
{
    if (mpCell != nullptr)
    {
        mpCell->onGet();
    }
}

// --- CRummyMissionCell ---

CRummyMissionCell* CRummyMissionCell::create()
{
    return createAutoreleased<CRummyMissionCell>();
}

bool CRummyMissionCell::init()
{
    return initWithLayout("CRummyMissionCell");
}

void CRummyMissionCell::setup(const CRummyMissionData& mission)
{
    mpNode->setup(mission);
    mMission = mission;
}

engine::Vec2 CRummyMissionCell::getCenterPoint() const
{
    return mpNode->getCenterPoint();
}

void CRummyMissionCell::onGet()
{
    playSE(SoundEffect::kClick);
    if (mGetCallback)
    {
        // The callback sets this cell up again: run a copy.
        GetCallback callback = mGetCallback;
        callback(mMission);
    }
}

// --- CRummyMissionWindowLayer ---

bool CRummyMissionWindowLayer::onAssignLBMemberVariable(engine::Ref* target, const char* name,
                                                        engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    // The base binds the frame and the close button; a true result means the name is already dealt
    // with.
    if (assignFrameMember(name, node))
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpAreaLabel);
    QX_LB_MEMBER(name, node, mpAllClearNode);
    return true;
}

layoutreader::SEL_ControlHandler CRummyMissionWindowLayer::onResolveLBControlSelector(engine::Ref* target,
                                                                                      const char* name)
{
    if (target != this)
    {
        return nullptr;
    }
    QX_LB_CONTROL_SELECTOR(name, CRummyMissionWindowLayer::onCloseButtonPushed);
    return nullptr;
}

void CRummyMissionWindowLayer::onNodeLoaded(engine::Node* /*node*/, layoutreader::NodeLoader* /*loader*/)
{
    // A hidden window lets every touch through.
    listenInsideFrame(true);
    // The table takes its width from the frame, so mpWindowLayer has to be bound by now.
    mpTableView = engine::extension::TableView::create(
        this, engine::Size(mpWindowLayer->getContentSize().width, kViewHeight));
    mpTableView->setAnchorPoint(engine::Vec2::ZERO);
    mpTableView->setPosition(engine::Vec2(0.0f, kViewBottom));
    mpTableView->setVerticalFillOrder(engine::extension::TableView::VerticalFillOrder::TOP_DOWN);
    mpWindowLayer->addChild(mpTableView, kTableZ);
    CScrollMark::createUnder(mpTableView);
}

void CRummyMissionWindowLayer::onShown()
{
    CSavedataUtility::sharedInstance()->showTutorialTalk(TutorialTalk::kMission);
}

// Copies the map's uncollected missions into mList: of 5 missions with 2 collected, 3 rows remain.
// The reload follows the filling because the table takes its row count and contents from mList.
// The all-clear node also shows for a map that has no missions, since the list is empty then too.
void CRummyMissionWindowLayer::setup(unsigned map)
{
    mList.clear();
    const CSavedataRummyMission* collected = CSavedataUtility::sharedSavedataRummyMission();
    for (const CRummyMissionData& mission : CDatabase::sharedDatabaseRummyMission()->getDataListByMap(map))
    {
        if (!collected->isCleared(mission.id))
        {
            mList.push_back(mission);
        }
    }
    mpTableView->reloadData();
    mpAreaLabel->setString("― " + CDatabase::sharedDatabaseGameParameter()->getAreaName(map) + " ―");
    mpAllClearNode->setVisible(mList.empty());
}

engine::Size CRummyMissionWindowLayer::cellSizeForTable(engine::extension::TableView* /*table*/)
{
    return engine::Size(mpWindowLayer->getContentSize().width, kCellHeight);
}

engine::extension::TableViewCell*
CRummyMissionWindowLayer::tableCellAtIndex(engine::extension::TableView* table, ssize_t index)
{
    CRummyMissionCell* cell = CRummyMissionCell::dequeueOrCreate(table);
    // An index outside the list gets the cell back without a setup, so mList is never read past
    // its end.
    if (cell == nullptr || index < 0 || static_cast<size_t>(index) >= mList.size())
    {
        return cell;
    }
    const size_t at = static_cast<size_t>(index);
    cell->setup(mList[at]);
    cell->setWindow(mpWindow);
    // Set anew on every request, because a reused cell would otherwise still hold the index of its
    // former row.
    cell->setGetCallback(
        [this, cell, at](const CRummyMissionData& mission)
        {
            if (mpWindow != nullptr)
            {
                // Has to come before the cell's setup below: it sets the collected flag from which
                // setup picks the "CLEAR!" state.
                mpWindow->onGetReward(mission, cell->getCenterPoint());
            }
            // Shows the collected state at once; the list itself is rebuilt only when the window opens again.
            if (at < mList.size())
            {
                cell->setup(mList[at]);
            }
        });
    return cell;
}

ssize_t CRummyMissionWindowLayer::numberOfCellsInTableView(engine::extension::TableView* /*table*/)
{
    return static_cast<ssize_t>(mList.size());
}

// --- CRummyMissionWindow ---

CRummyMissionWindow* CRummyMissionWindow::create()
{
    return createAutoreleased<CRummyMissionWindow>();
}

// Needs a non-null parent; scene may be null, and getScene then looks the scene up. For that
// lookup the window is added to its parent before show, which already notifies the scene.
// Dismissing removes the window from the parent, so a caller should not use the returned pointer
// after that unless it retains the window.
CRummyMissionWindow* CRummyMissionWindow::open(unsigned map, CBaseScene* scene, engine::Node* parent)
{
    CRummyMissionWindow* window = create();
    if (window != nullptr)
    {
        window->setup(map);
        window->setScene(scene);
        parent->addChild(window);
        window->show();
    }
    return window;
}

bool CRummyMissionWindow::init()
{
    return initWithLayout("CRummyMissionWindow", true);
}

CBaseScene* CRummyMissionWindow::getScene() const
{
    // The cast gives null when the surrounding scene is not a CBaseScene, so callers test the
    // result.
    return mpScene != nullptr ? mpScene : dynamic_cast<CBaseScene*>(CWindowBase::getScene());
}

void CRummyMissionWindow::setup(unsigned map)
{
    mpLayer->setup(map);
}

void CRummyMissionWindow::show()
{
    if (CBaseScene* scene = getScene())
    {
        scene->onCockpitMenuOpened();
    }
    mpLayer->show();
}

// Reached by the close button and by a tap outside the frame. The ready test keeps the scene's
// opened and closed calls paired: dismiss clears the flag, so a second tap during the scale-out
// does not report another close. The scene hears of it as the scale-out starts, not when the
// window is gone.
void CRummyMissionWindow::close()
{
    if (!mpLayer->isReady())
    {
        return;
    }
    playSE(SoundEffect::kClick);
    if (CBaseScene* scene = getScene())
    {
        scene->onCockpitMenuClosed(1);
    }
    mpLayer->dismiss();
}

// Expects a fulfilled mission whose reward is still uncollected and does not check either; the
// cell shows its button in that state alone. The flag is set before the badge update, so the badge
// is refreshed after the collection is recorded.
void CRummyMissionWindow::onGetReward(const CRummyMissionData& mission, const engine::Vec2& position)
{
    CSavedataUtility::sharedSavedataRummyMission()->setCleared(mission.id, true);
    CSavedataUtility::sharedSavedataUser()->addWing(mission.reward);
    CBaseScene* scene = getScene();
    // Without a scene or cockpit just the icon and the badge are skipped; the reward is already
    // added and the message still appears.
    if (scene != nullptr && scene->getCockpit() != nullptr)
    {
        scene->getCockpit()->popWingIcon(mission.reward, position);
        scene->getCockpit()->updateRummyMissionBadge();
    }
    playSE(SoundEffect::kUpgrade);
    CInstantMessageWindow::show("任务完成！", 0.0f, kMessageSeconds);
}
