/*
 * Draws nine map areas with one of four tabs laid over them, shows the progress towards the next
 * rank, and changes the scene when an open area is tapped. Loading the layout runs setupMaps,
 * which places the area pictures; setup then fills the area nodes for the chosen tab and runs
 * again on each tab push. A tap goes from onAreaTapped through mpMenu to changeMap. While the menu
 * is shown, a one-second tick refreshes the population. Map numbers count from 1, area indices
 * from 0.
 */
#include "game/menu/CWorldMapMenu.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "engine/controls/ControlButton.h"
#include "engine/core/Utils.h"
#include "engine/math/Color.h"
#include "engine/platform/Touch.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "game/character/CCharacter.h"
#include "game/common/NodeUtility.h"
#include "game/common/SoundEffect.h"
#include "game/common/Utility.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseGameParameter.h"
#include "game/data/CDatabaseMap.h"
#include "game/hud/CCockpit.h"
#include "game/menu/MenuFactory.h"
#include "game/savedata/CSavedataShrine.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/services/CQuoraxSound.h"
#include "game/ui/CBaseScene.h"
#include "game/ui/CSceneLinks.h"

#include <cstdio>
#include <new>

namespace
{

const unsigned kAreaCount = 9;
const unsigned kPlayerCharacterId = 301;
const float kPlayerScale = 0.75f;
const float kPlayerLift = 16.0f;
const float kRestoringLift = 32.0f;
const unsigned kLastRank = 9;
const engine::Color3B kAreaPressed(200, 200, 200);

} // namespace

std::string formatPercent(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u%%", value);
    return text;
}

// --- Info faces ---

unsigned CWorldMapRecoverInfoNode::getRate(unsigned mapNo)
{
    // The save data gives a fraction here, so 0.5 becomes 50. The growth rate below is passed on
    // without scaling.
    return engine::saturatingCast<unsigned>(CSavedataUtility::sharedInstance()->getMapRecoveryRate(mapNo) *
                                            100.0f);
}

unsigned CWorldMapGrowthInfoNode::getRate(unsigned mapNo)
{
    return CSavedataUtility::sharedInstance()->getMapGrowthRate(mapNo);
}

bool CWorldMapShrineInfoNode::onAssignLBMemberVariable(engine::Ref* target, const char* name,
                                                       engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpIcon);
    QX_LB_MEMBER(name, node, mpTimeLabel);
    return true;
}

void CWorldMapShrineInfoNode::setup(unsigned shrineId)
{
    // Id 0 stands for an area without a shrine; CWorldMapMenuLayer::setup also passes it when the
    // map has no data.
    if (shrineId == 0)
    {
        mpIcon->setVisible(false);
        mpTimeLabel->setVisible(false);
        return;
    }
    const CSavedataShrine* shrines = CSavedataUtility::sharedSavedataShrine();
    // An enabled shrine shows its own icon and time, any other a question mark without a time.
    // CWorldMapShrineInfo::update calls this again each second, so the choice is made anew from
    // the save data.
    if (shrines->isEnabled(shrineId))
    {
        setSpriteFrameByName(mpIcon, "shrine.png");
        mpTimeLabel->setVisible(true);
        mpTimeLabel->setString(formatTime(engine::saturatingCast<int>(shrines->getTime(shrineId))));
    }
    else
    {
        setSpriteFrameByName(mpIcon, "icon_question.png");
        mpTimeLabel->setVisible(false);
    }
}

CWorldMapRecoverInfo* CWorldMapRecoverInfo::create()
{
    return createMenuNode<CWorldMapRecoverInfo>();
}

CWorldMapGrowthInfo* CWorldMapGrowthInfo::create()
{
    return createMenuNode<CWorldMapGrowthInfo>();
}

CWorldMapShrineInfo* CWorldMapShrineInfo::create()
{
    return createMenuNode<CWorldMapShrineInfo>();
}

void CWorldMapShrineInfo::setShrine(unsigned shrineId)
{
    mpFace->setup(shrineId);
    mShrineId = shrineId;
    // The tick starts only while there is time left to count; otherwise the face is drawn once and
    // left alone.
    if (shrineId != 0 && CSavedataUtility::sharedSavedataShrine()->getTime(shrineId) > 0.0f)
    {
        schedule(static_cast<engine::SEL_SCHEDULE>(&CWorldMapShrineInfo::update), 1.0f);
    }
}

void CWorldMapShrineInfo::update(float /*dt*/)
{
    // Redrawing comes before the check, so the tick that finds the time used up still shows it and
    // then stops.
    mpFace->setup(mShrineId);
    if (CSavedataUtility::sharedSavedataShrine()->getTime(mShrineId) <= 0.0f)
    {
        unscheduleAll();
    }
}

// --- CWorldMapMenuLayer ---

bool CWorldMapMenuLayer::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpScreenLayer);
    QX_LB_MEMBER(name, node, mpWindow);
    QX_LB_MEMBER(name, node, mpRankNode);
    return true;
}

layoutreader::SEL_ControlHandler CWorldMapMenuLayer::onResolveLBControlSelector(engine::Ref* target,
                                                                                const char* name)
{
    if (target != this)
    {
        return nullptr;
    }
    QX_LB_CONTROL_SELECTOR(name, CWorldMapMenuLayer::onCategoryButtonPushed);
    return nullptr;
}

void CWorldMapMenuLayer::onNodeLoaded(engine::Node* /*node*/, layoutreader::NodeLoader* /*loader*/)
{
    addSwallowingTouchListener(this, [this](engine::Touch* touch, engine::Event*)
                               { return mpWindow->getBoundingBox().containsPoint(touch->getLocation()); });

    // The player and the restoring label must exist before setupMaps, which sets their positions
    // through these pointers.
    mpPlayer = CCharacter::createWithID(kPlayerCharacterId);
    mpPlayer->setScale(kPlayerScale);
    addChild(mpPlayer);

    mpRestoringLabel = createTTFLabel("再生中", 30);
    mpRestoringLabel->setColor(engine::Color3B(255, 255, 255));
    mpRestoringLabel->enableShadow(engine::Color4B(0, 0, 0, 180), engine::Size(2.0f, -2.0f), 0);
    mpRestoringLabel->setOpacity(0);
    mpRestoringLabel->runAction(engine::RepeatForever::create(
        engine::Sequence::create(engine::EaseSineInOut::create(engine::FadeTo::create(1.0f, 255)),
                                 engine::EaseSineInOut::create(engine::FadeTo::create(1.0f, 0)), nullptr)));
    addChild(mpRestoringLabel);

    setupMaps();
}

engine::Vec2 CWorldMapMenuLayer::getAreaPoint(unsigned index)
{
    const float half = getDesignHalfWidth();
    static const float kColumns[3] = {-160.0f, 0.0f, 160.0f};
    static const float kRows[3] = {330.0f, 450.0f, 570.0f};
    // Index 5 gives column 2, row 1, so (half + 160, 450). The points are the centres of the
    // dotted cells: row 1 lies midway between the lines at 390 and 510. The modulo on the row
    // keeps an index above 8 inside the table.
    return engine::Vec2(half + kColumns[index % 3], kRows[(index / 3) % 3]);
}

// Meant to run once per layer, from onNodeLoaded: clearing the two vectors does not take earlier
// nodes off mpScreenLayer, so a second call would stack another set on top.
void CWorldMapMenuLayer::setupMaps()
{
    const CSavedataUser* user = CSavedataUtility::sharedSavedataUser();
    CSavedataUtility* save = CSavedataUtility::sharedInstance();
    const CDatabaseGameParameter* parameters = CDatabase::sharedDatabaseGameParameter();
    const unsigned rank = user->getRank();
    // Turns the map number into an area index. A map number of 0 wraps to a huge unsigned value,
    // so no area would count as the current one.
    const unsigned current = save->getPlayedMapNo() - 1;
    const bool restoringShown = rank < kLastRank;

    mAreaItems.clear();
    mAreaNodes.clear();
    for (unsigned i = 0; i < kAreaCount; ++i)
    {
        const unsigned mapNo = i + 1;
        const engine::Vec2 point = getAreaPoint(i);
        const bool isNew = save->isMapNewlyOpened(mapNo);
        const bool hidden = rank < parameters->getMapOpenRank(mapNo, user->isClear());
        char name[40];
        // Hidden is tested first, so a closed map shows nothing of its recovery; an open one turns
        // green at a full rate of 1.0. An open map 3 at 0.8 gives "worldmap_3_desert.png".
        const char* look = hidden ? "hidden" : save->getMapRecoveryRate(mapNo) >= 1.0f ? "green" : "desert";
        std::snprintf(name, sizeof name, "worldmap_%u_%s.png", mapNo, look);

        engine::Sprite* normal = engine::Sprite::createWithSpriteFrameName(name);
        engine::Sprite* selected = engine::Sprite::createWithSpriteFrameName(name);
        if (normal == nullptr || selected == nullptr)
        {
            engine::log("World map: the area picture %s is missing", name);
            // Both sprites are replaced when either is missing, so each map still gets an item and
            // mAreaItems[i] goes on belonging to map i + 1.
            normal = engine::Sprite::create();
            selected = engine::Sprite::create();
        }
        selected->setColor(kAreaPressed);
        auto* item = engine::MenuItemSprite::create(
            normal, selected, [this, i, mapNo](engine::Ref*) { onAreaTapped(i, mapNo); });
        item->setPosition(point);
        item->setEnabled(!hidden && i != current);
        if (i == current)
        {
            mpPlayer->setPosition(point + engine::Vec2(0.0f, kPlayerLift));
        }
        // The rank doubles as the index of the next area: at rank 3 the label goes to index 3, map
        // 4, the same area that setup names through rank + 1. A newly opened area hides the label
        // and carries "New!" instead.
        if (restoringShown && i == rank)
        {
            mpRestoringLabel->setPosition(point + engine::Vec2(0.0f, kRestoringLift));
            mpRestoringLabel->setVisible(!isNew);
        }
        if (isNew)
        {
            engine::Label* label = createBitmapFontLabel("New!", true);
            label->setScale(3.0f);
            label->setAnchorPoint(engine::Vec2(0.5f, 1.0f));
            const engine::Size size = item->getContentSize();
            label->setPosition(engine::Vec2(size.width * 0.5f, size.height - 8.0f));
            item->addChild(label);
        }
        mAreaItems.push_back(item);

        // An empty holder for the tab's face. Its tag carries the map number, which setup reads
        // back, and order 1 keeps the face above the menu and the grid, both added without an
        // order.
        engine::Node* area = engine::Node::create();
        area->setTag(static_cast<int>(mapNo));
        area->setPosition(point);
        mpScreenLayer->addChild(area, 1);
        mAreaNodes.push_back(area);
    }
    engine::Menu* menu = engine::Menu::createWithArray(mAreaItems);
    // The items carry the same points as the area nodes, so the menu itself must sit at the origin
    // for pictures and faces to line up.
    menu->setPosition(engine::Vec2::ZERO);
    mpScreenLayer->addChild(menu);

    // The dotted grid around and between the areas.
    engine::DrawNode* grid = engine::DrawNode::create();
    const engine::Color4F dot(0.0f, 0.0f, 0.0f, 0.5f);
    const float left = getDesignHalfWidth() - 240.0f;
    for (float y : {270.0f, 390.0f, 510.0f, 630.0f})
    {
        // 60 dots 8 apart reach 472 of the 480 width, and the right-hand column stands at the next
        // step. In the same way the 45 dots of a column reach 352 of the 360 height.
        for (int k = 0; k < 60; ++k)
        {
            grid->drawDot(engine::Vec2(left + 8.0f * static_cast<float>(k), y), 1.0f, dot);
        }
    }
    for (float x : {left, left + 160.0f, left + 320.0f, left + 480.0f})
    {
        for (int k = 0; k < 45; ++k)
        {
            grid->drawDot(engine::Vec2(x, 270.0f + 8.0f * static_cast<float>(k)), 1.0f, dot);
        }
    }
    mpScreenLayer->addChild(grid);
}

void CWorldMapMenuLayer::onAreaTapped(unsigned index, unsigned mapNo)
{
    mpPlayer->setPosition(getAreaPoint(index) + engine::Vec2(0.0f, kPlayerLift));
    mpMenu->changeMap(mapNo);
}

void CWorldMapMenuLayer::setup(unsigned category)
{
    setupButtons(category);
    for (engine::Node* area : mAreaNodes)
    {
        area->removeAllChildren();
        // One figure serves all the areas, so it is hidden in each pass and shown again only on
        // the current tab; every pass comes to the same result.
        mpPlayer->setVisible(false);
        const unsigned mapNo = static_cast<unsigned>(area->getTag());
        switch (category)
        {
        case kCategoryCurrent:
            mpPlayer->setVisible(true);
            break;
        case kCategoryRecovery:
            if (CWorldMapRecoverInfo* info = CWorldMapRecoverInfo::create())
            {
                info->setup(mapNo);
                area->addChild(info);
            }
            break;
        case kCategoryGrowth:
            if (CWorldMapGrowthInfo* info = CWorldMapGrowthInfo::create())
            {
                info->setup(mapNo);
                area->addChild(info);
            }
            break;
        case kCategoryShrine:
            if (CWorldMapShrineInfo* info = CWorldMapShrineInfo::create())
            {
                const CDatabaseMap* map = CDatabase::sharedDatabaseMap(mapNo);
                info->setShrine(map != nullptr ? map->getShrineID() : 0);
                area->addChild(info);
            }
            break;
        default:
            break;
        }
    }

    const CSavedataUser* user = CSavedataUtility::sharedSavedataUser();
    const CDatabaseGameParameter* parameters = CDatabase::sharedDatabaseGameParameter();
    const unsigned rank = user->getRank();
    // At rank 2 the goal is area 3, provided the database has that many maps; past the last map a
    // general word takes the place of the name.
    const std::string areaWord =
        CDatabase::getMapCount() >= rank + 1 ? parameters->getAreaName(rank + 1) : std::string("再生");
    char text[128];
    // Finds a label by its tag under mpRankNode and skips a tag that is missing or is no label.
    // Tag 1, the population, is also written by updatePopulation.
    auto setLabel = [this](int tag, const std::string& value)
    {
        if (auto* label = dynamic_cast<engine::Label*>(mpRankNode->getChildByTag(tag)))
        {
            label->setString(value);
        }
    };
    setLabel(1, formatWithCommas(user->getPopulation()));
    setLabel(2, formatWithCommas(parameters->getRankUpPopulation(rank)));
    const float rankRate = CSavedataUtility::sharedInstance()->getRankRecoveryRate().first * 100.0f;
    setLabel(3, formatPercent(engine::saturatingCast<unsigned>(rankRate)));
    const float neededRate = parameters->getRankUpRecoveryRate(rank) * 100.0f;
    setLabel(4, formatPercent(engine::saturatingCast<unsigned>(neededRate)));
    if (rank > kLastRank)
    {
        setLabel(5, "再生结束！");
    }
    else
    {
        std::snprintf(text, sizeof text, "再生%s吧！", areaWord.c_str());
        setLabel(5, text);
    }
    std::snprintf(text, sizeof text, "%s再生率", areaWord.c_str());
    setLabel(6, text);
}

void CWorldMapMenuLayer::setupButtons(unsigned category)
{
    // The tags are the Category values, so the chosen tab's own button is disabled and cannot be
    // pushed again.
    for (unsigned tag = 1; tag <= 4; ++tag)
    {
        if (auto* button = dynamic_cast<engine::extension::ControlButton*>(
                mpScreenLayer->getChildByTag(static_cast<int>(tag))))
        {
            button->setEnabled(tag != category);
        }
    }
}

void CWorldMapMenuLayer::updatePopulation()
{
    if (auto* label = dynamic_cast<engine::Label*>(mpRankNode->getChildByTag(1)))
    {
        label->setString(formatWithCommas(CSavedataUtility::sharedSavedataUser()->getPopulation()));
    }
}

void CWorldMapMenuLayer::onCategoryButtonPushed(engine::Ref* sender,
                                                engine::extension::Control::EventType /*event*/)
{
    if (auto* button = dynamic_cast<engine::Node*>(sender))
    {
        setup(static_cast<unsigned>(button->getTag()));
    }
}

// --- CWorldMapMenu ---

CWorldMapMenu* CWorldMapMenu::create()
{
    return createMenuNode<CWorldMapMenu>();
}

bool CWorldMapMenu::init()
{
    if (!CCockpitItem::init())
    {
        return false;
    }
    mpLayer = CWorldMapMenuLayer::createFromLB("CWorldMapMenuLayer");
    // Returning false makes createMenuNode delete the menu and return null, so later methods use
    // mpLayer without a check.
    if (mpLayer == nullptr)
    {
        return false;
    }
    mpLayer->setMenu(this);
    mpLayer->setup(CWorldMapMenuLayer::kCategoryCurrent);
    getContentLayer()->addChild(mpLayer);
    return true;
}

void CWorldMapMenu::onShow(bool /*animated*/)
{
    // The tick runs from here until onDismiss, so a dismissed menu stops refreshing its label.
    schedule(static_cast<engine::SEL_SCHEDULE>(&CWorldMapMenu::update), 1.0f);
}

void CWorldMapMenu::onDismiss(bool /*animated*/)
{
    unscheduleAll();
}

void CWorldMapMenu::update(float /*dt*/)
{
    mpLayer->updatePopulation();
}

void CWorldMapMenu::changeMap(unsigned mapNo)
{
    playSE(SoundEffect::kClick);
    // The map is stored before the scene is made, so a scene built from the saved map number finds
    // the new one.
    CSavedataUtility::sharedSavedataUser()->setMap(mapNo);
    CCockpit* cockpit = getCockpit();
    const CSceneLinks& links = CSceneLinks::get();
    engine::Scene* next = nullptr;
    if (links.newMapScene)
    {
        next = links.newMapScene();
    }
    else
    {
        engine::log("Menu: no map scene is linked in; staying where we are");
    }
    // With no factory, or one that returns null, next is null and the current scene stays.
    if (cockpit != nullptr && cockpit->getScene() != nullptr && next != nullptr)
    {
        cockpit->getScene()->changeScene(next);
    }
}
