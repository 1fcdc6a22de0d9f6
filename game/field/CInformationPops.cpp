/*
 * Fills and shows four kinds of information bubble over the map, each a pop that hands its content
 * to a body node bound from a layout. The power spot and village pops are built for reuse: setup()
 * refills them and hide() only makes the body invisible. The signboard and speech pops instead
 * take themselves off their parent, after a delay or at a tap. Labels missing from a layout are
 * skipped.
 */
#include "game/field/CInformationPops.h"

#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabasePowerSpot.h"
#include "game/data/CDatabaseVillage.h"
#include "game/data/CItemData.h"
#include "game/savedata/CSavedataUtility.h"

#include <algorithm>

namespace
{
const engine::Color3B kLockedColor(255, 0, 0);
const engine::Color3B kUnlockedColor(0, 0, 255);
constexpr float kItemIconScale = 2.0f;
// Air under the signboard line when the bubble has no item row.
constexpr float kBoardBottomMargin = 12.0f;

std::string bracketed(const std::string& name)
{
    return "【" + name + "】";
}
} // namespace

// ---- Power spot -------------------------------------------------------------------------------------------

bool CPowerSpotNode::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpLayer);
    QX_LB_MEMBER(name, node, mpNameLabel);
    QX_LB_MEMBER(name, node, mpUpgradeLabel);
    return true;
}

void CPowerSpotNode::onNodeLoaded(engine::Node*, layoutreader::NodeLoader*)
{
    listenForTaps();
}

// The ability's state is read once, here, so a pop that stays open while an ability is unlocked
// keeps its old text until the next setup().
void CPowerSpotNode::setup(unsigned spotId)
{
    const CPowerSpotData spot = CDatabase::sharedDatabasePowerSpot()->getData(spotId);
    if (mpNameLabel != nullptr)
    {
        mpNameLabel->setString(bracketed(spot.name));
    }
    // Only an ability the player could unlock now counts as waiting; one already unlocked, and one still out
    // of reach, read as unlocked.
    const std::vector<CUpgradeData> available = CSavedataUtility::sharedInstance()->getAvailableUpgrades();
    const bool waiting =
        std::any_of(available.begin(), available.end(),
                    [&](const CUpgradeData& upgrade) { return upgrade.kind == spot.ability; });
    if (mpUpgradeLabel != nullptr)
    {
        mpUpgradeLabel->setString(waiting ? "能力未解放" : "能力已解放");
        mpUpgradeLabel->setColor(waiting ? kLockedColor : kUnlockedColor);
    }
}

void CPowerSpotPop::setup(unsigned spotId)
{
    mpBody->setup(spotId);
    mSpotId = spotId;
}

void CPowerSpotPop::show()
{
    popIn(0.2f);
}

// Only the body disappears; the pop stays in place and popIn() can bring it back.
void CPowerSpotPop::hide()
{
    mpBody->setVisible(false);
}

// ---- Village ----------------------------------------------------------------------------------------------

bool CVillageNode::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpLayer);
    QX_LB_MEMBER(name, node, mpNameLabel);
    QX_LB_MEMBER(name, node, mpBoardLabel);
    QX_LB_MEMBER(name, node, mpItemNode);
    return true;
}

// Remembers the layout's full height and the labels' places before anything is trimmed.
// fitHeight() works from these, not from the current values, so refilling the same pop doesn't add
// one trim to another.
void CVillageNode::onNodeLoaded(engine::Node*, layoutreader::NodeLoader*)
{
    listenForTaps();
    if (mpLayer == nullptr)
    {
        return;
    }
    mFullHeight = mpLayer->getContentSize().height;
    // The first Scale9Sprite directly under the layer is taken as the bubble's frame. If there is
    // none, mpFrame stays null and fitHeight() leaves the bubble at its full size.
    for (engine::Node* child : mpLayer->getChildren())
    {
        if (auto* frame = dynamic_cast<engine::ui::Scale9Sprite*>(child))
        {
            mpFrame = frame;
            break;
        }
    }
    mNameY = mpNameLabel != nullptr ? mpNameLabel->getPositionY() : 0.0f;
    mBoardY = mpBoardLabel != nullptr ? mpBoardLabel->getPositionY() : 0.0f;
}

// Needs the signboard text to be set already, since the label's height decides the trim. Layer,
// frame and labels change by the same amount, which keeps the labels' distance from the top edge.
// With items the trim is 0, which restores the full layout after an earlier shorter bubble.
void CVillageNode::fitHeight(bool withItems)
{
    if (mpLayer == nullptr || mpFrame == nullptr || mpBoardLabel == nullptr)
    {
        return;
    }
    float trim = 0.0f;
    if (!withItems)
    {
        const float boardBottom =
            mBoardY - mpBoardLabel->getContentSize().height * mpBoardLabel->getAnchorPoint().y;
        // With the label at y 90, 40 high and anchored at 0.5, its bottom is at 70 and the trim is
        // 58; the label then moves to 32 and its bottom to 12. A label that already reaches below
        // the margin gives 0, so the bubble does not grow past its full height.
        trim = std::max(0.0f, boardBottom - kBoardBottomMargin);
    }
    const float height = mFullHeight - trim;
    mpLayer->setContentSize(engine::Size(mpLayer->getContentSize().width, height));
    mpFrame->setPreferredSize(engine::Size(mpFrame->getContentSize().width, height));
    if (mpNameLabel != nullptr)
    {
        mpNameLabel->setPositionY(mNameY - trim);
    }
    mpBoardLabel->setPositionY(mBoardY - trim);
}

void CVillageNode::setup(unsigned villageId)
{
    if (mpItemNode != nullptr)
    {
        // The pop is reused, so the previous village's icons have to go before new ones are added.
        mpItemNode->removeAllChildren();
    }
    const CVillageData village = CDatabase::sharedDatabaseVillage()->getData(villageId);
    if (mpNameLabel != nullptr)
    {
        mpNameLabel->setString(bracketed(village.name));
    }
    if (mpBoardLabel != nullptr)
    {
        mpBoardLabel->setString(village.board);
    }
    // With nowhere to put icons, the bubble is sized as if the village yielded nothing.
    if (mpItemNode == nullptr)
    {
        fitHeight(false);
        return;
    }
    // The saved count is capped by the village's own list, which keeps the index below in range.
    const unsigned count =
        std::min<unsigned>(CSavedataUtility::sharedInstance()->getVillageItemCount(villageId),
                           static_cast<unsigned>(village.items.size()));
    fitHeight(count > 0);
    for (unsigned i = 0; i < count; ++i)
    {
        CItemData item;
        item.id = village.items[i];
        engine::Sprite* icon = engine::Sprite::createWithSpriteFrameName(item.getImageFileName());
        if (icon == nullptr)
        {
            // An item without a picture leaves its slot empty; the other icons keep their places.
            continue;
        }
        icon->setScale(kItemIconScale);
        // Spreads the row evenly around x 0: three icons stand at -50, 0 and 50, two at -25 and
        // 25.
        icon->setPosition(static_cast<float>(count - 1) * kItemSpacing * -0.5f +
                              static_cast<float>(i) * kItemSpacing,
                          0.0f);
        mpItemNode->addChild(icon);
    }
}

// Hides instead of removing, unlike the signboard and speech bubbles, because this pop is shown
// again for later taps.
void CVillageNode::onTapped()
{
    if (getPop() != nullptr)
    {
        getPop()->hide();
    }
}

void CVillagePop::setup(unsigned villageId)
{
    mpBody->setup(villageId);
}

void CVillagePop::show()
{
    popIn(0.2f);
}

void CVillagePop::hide()
{
    mpBody->setVisible(false);
}

// ---- Signboard --------------------------------------------------------------------------------------------

void CBoardNode::setup(const std::string& name, const std::string& text)
{
    if (mpNameLabel != nullptr)
    {
        mpNameLabel->setString(bracketed(name));
    }
    if (mpTextLabel != nullptr)
    {
        mpTextLabel->setString(text);
    }
}

void CBoardNode::onTapped()
{
    if (getPop() != nullptr)
    {
        getPop()->removeSelf();
    }
}

void CBoardPop::setup(const std::string& name, const std::string& text)
{
    mpBody->setup(name, text);
}

void CBoardPop::show()
{
    popIn(0.2f);
    // The lifetime is counted from this call, so the 0.2 s given to popIn() is part of the three
    // seconds.
    scheduleOnce(static_cast<engine::SEL_SCHEDULE>(&CBoardPop::removeSelf), kLifeSeconds);
}

// Serves both the timer, which passes a time that is not used, and a tap, which relies on the
// default argument.
void CBoardPop::removeSelf(float)
{
    // Removal can give up the last reference while the timer or the body's tap handler is still
    // running, so the pop is kept until the frame ends. The order matters: after
    // removeFromParent() it could be too late.
    keepUntilFrameEnd(this);
    removeFromParent();
}

// ---- Speech bubble ----------------------------------------------------------------------------------------

bool CCharacterMessageNode::onAssignLBMemberVariable(engine::Ref* target, const char* name,
                                                     engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpLayer);
    QX_LB_MEMBER(name, node, mpMessageLabel);
    return true;
}

void CCharacterMessageNode::onNodeLoaded(engine::Node*, layoutreader::NodeLoader*)
{
    listenForTaps();
}

void CCharacterMessageNode::onTapped()
{
    if (getPop() != nullptr)
    {
        getPop()->removeSelf();
    }
}

// Changes only the text; the bubble's lifetime starts in show().
void CCharacterMessagePop::setMessage(const std::string& message)
{
    if (mpBody->getMessageLabel() != nullptr)
    {
        mpBody->getMessageLabel()->setString(message);
    }
}

void CCharacterMessagePop::show()
{
    popIn(0.2f);
    scheduleOnce(static_cast<engine::SEL_SCHEDULE>(&CCharacterMessagePop::removeSelf), kLifeSeconds);
}

void CCharacterMessagePop::removeSelf(float)
{
    // As with the signboard, the pop has to outlive the tap or timer call that removes it.
    keepUntilFrameEnd(this);
    removeFromParent();
}
