/*
 * Shows the player's card in the HUD and opens the statistics window from it. While the layout
 * loads, the layer fills its labels from the savedata; only afterwards does CStatusMenu hand it
 * the pointer back to the menu. A press on the statistics button goes from the layer to
 * CStatusMenu::onButtonPushed, which puts a CStatsWindow on the cockpit and lets the card give way
 * to it. The window's layer binds just its frame and close button, as its content comes from the
 * layout.
 */
#include "game/menu/CStatusMenu.h"
#include "engine/core/Utils.h"
#include "game/common/CreateUtility.h"

#include "engine/controls/ControlButton.h"
#include "engine/platform/Touch.h"
#include "engine/text/Label.h"
#include "game/character/CCharacter.h"
#include "game/common/NodeUtility.h"
#include "game/common/SoundEffect.h"
#include "game/common/Utility.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseAchievement.h"
#include "game/hud/CCockpit.h"
#include "game/savedata/CSavedataAchievement.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/services/CQuoraxSound.h"

#include <cstdio>
#include <new>

namespace
{

const unsigned kPlayerCharacter = 301;

// The value is always passed as unsigned long long, so the pattern must hold exactly one %llu,
// whatever the caller's own type; another conversion would be undefined behaviour. A result over
// 63 characters is cut off.
std::string format(const char* pattern, unsigned long long value)
{
    char text[64];
    std::snprintf(text, sizeof(text), pattern, value);
    return text;
}

} // namespace

// --- CStatusMenuLayer ---

bool CStatusMenuLayer::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpWindow);
    QX_LB_MEMBER(name, node, mpCharacterNode);
    QX_LB_MEMBER(name, node, mpNameLabel);
    QX_LB_MEMBER(name, node, mpLevelLabel);
    QX_LB_MEMBER(name, node, mpStaminaLabel);
    QX_LB_MEMBER(name, node, mpRankLabel);
    QX_LB_MEMBER(name, node, mpPopulationLabel);
    QX_LB_MEMBER(name, node, mpRecoverLabel);
    QX_LB_MEMBER(name, node, mpAchievementLabel);
    return true;
}

layoutreader::SEL_ControlHandler CStatusMenuLayer::onResolveLBControlSelector(engine::Ref* target,
                                                                              const char* name)
{
    if (target != this)
    {
        return nullptr;
    }
    QX_LB_CONTROL_SELECTOR(name, CStatusMenuLayer::onChangeNameButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CStatusMenuLayer::onStatsButtonPushed);
    return nullptr;
}

// Runs once the members are bound. The window and the character's node may be missing from the
// layout, but the labels are used without a test, so the layout must supply each of them.
void CStatusMenuLayer::onNodeLoaded(engine::Node* /*node*/, layoutreader::NodeLoader* /*loader*/)
{
    addSwallowingTouchListener(
        this, [this](engine::Touch* touch, engine::Event*)
        { return mpWindow != nullptr && mpWindow->getBoundingBox().containsPoint(touch->getLocation()); });
    if (mpCharacterNode != nullptr)
    {
        // The node only marks where the character stands. It is hidden even when the character
        // cannot be created, which leaves the place empty.
        mpCharacterNode->setVisible(false);
        if (CCharacter* player = CCharacter::createWithID(kPlayerCharacter))
        {
            player->setPosition(mpCharacterNode->getPosition());
            addChild(player);
        }
    }
    const CSavedataUser* user = CSavedataUtility::sharedSavedataUser();
    const CSavedataUtility* save = CSavedataUtility::sharedInstance();
    mpNameLabel->setString(user->getName());
    mpLevelLabel->setString(format("Lv.%llu", save->getLevelInfo().level));
    mpStaminaLabel->setString(format("%llu", user->getStaminaMax()));
    mpRankLabel->setString(format("RANK%llu", user->getRank()));
    mpPopulationLabel->setString(formatWithCommas(user->getPopulation()) + "人");
    // Truncated: 99.9% reads 99%.
    const auto percent = engine::saturatingCast<unsigned>(save->getTotalRecoveryRate().first * 100.0f);
    // The doubled sign prints one percent sign: 42 gives "42%".
    mpRecoverLabel->setString(format("%llu%%", percent));
    mpAchievementLabel->setString(currentTitle());
}

std::string CStatusMenuLayer::currentTitle()
{
    const CSavedataAchievement* earned = CSavedataUtility::sharedSavedataAchievement();
    std::string title;
    // The walk depends on the list's order and stops at the first gap. With the first, second and
    // fourth titles cleared but not the third, the result is the second one's name.
    for (const CAchievementData& achievement :
         CDatabase::sharedDatabaseAchievement()->getDataListByType(AchievementCondition::kRank))
    {
        if (!earned->isCleared(achievement.id))
        {
            break;
        }
        title = achievement.name;
    }
    return title;
}

void CStatusMenuLayer::onChangeNameButtonPushed(engine::Ref* /*sender*/,
                                                engine::extension::Control::EventType /*event*/)
{
    playSE(SoundEffect::kClick);
}

void CStatusMenuLayer::onStatsButtonPushed(engine::Ref* /*sender*/,
                                           engine::extension::Control::EventType /*event*/)
{
    // The layer has no menu until CStatusMenu::init sets it. The click sound is left to the menu's
    // onButtonPushed, so it is not played twice.
    if (mpStatusMenu != nullptr)
    {
        mpStatusMenu->onButtonPushed(CStatusMenu::kButtonStats);
    }
}

// --- CStatusMenu ---

CStatusMenu* CStatusMenu::create()
{
    return createAutoreleased<CStatusMenu>();
}

bool CStatusMenu::init()
{
    // The base comes first, since the content layer used below belongs to it. When the layout
    // cannot be loaded, init fails and the menu is not usable.
    if (!CCockpitItem::init())
    {
        return false;
    }
    mpLayer = CStatusMenuLayer::createFromLB("CStatusMenuLayer");
    if (mpLayer == nullptr)
    {
        return false;
    }
    mpLayer->setStatusMenu(this);
    getContentLayer()->addChild(mpLayer);
    return true;
}

void CStatusMenu::onButtonPushed(unsigned kind)
{
    playSE(SoundEffect::kClick);
    // The click sounds for any kind, but only the statistics button goes further, and only with a
    // cockpit, which is to be the window's parent.
    if (kind != kButtonStats || getCockpit() == nullptr)
    {
        return;
    }
    if (CStatsWindow* window = CStatsWindow::create())
    {
        // On the HUD itself: added later at the same z order, it stands above the HUD's layout.
        getCockpit()->addChild(window);
        closeWithThisMenu(window);
        // The page stands in the card's place: the card's top would peek out beside the page's close tab.
        giveWayTo(window);
        // Shown last, when the window already has its parent and its ties to this menu.
        window->show();
    }
}

// --- CStatsWindowLayer ---

bool CStatsWindowLayer::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    assignFrameMember(name, node);
    return true;
}

layoutreader::SEL_ControlHandler CStatsWindowLayer::onResolveLBControlSelector(engine::Ref* target,
                                                                               const char* name)
{
    if (target != this)
    {
        return nullptr;
    }
    // The handler is not defined in this class; it comes from the modal window base, as does the
    // frame's binding above.
    QX_LB_CONTROL_SELECTOR(name, CStatsWindowLayer::onCloseButtonPushed);
    return nullptr;
}

void CStatsWindowLayer::onNodeLoaded(engine::Node* /*node*/, layoutreader::NodeLoader* /*loader*/)
{
    listenInsideFrame();
}

// --- CStatsWindow ---

CStatsWindow* CStatsWindow::create()
{
    // The layout is named in the init override in the header. The new window is autoreleased, so
    // the caller must add it to a parent to keep it, as onButtonPushed does.
    return createAutoreleased<CStatsWindow>();
}
