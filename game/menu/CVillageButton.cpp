/*
 * Draws one town of the village menu as a button. The face node chooses picture, name, level text
 * and frame from the town's data and its saved level, and a town at level 0 appears as an unknown
 * ruin. The button wraps that face, keeps a copy of the town's data and answers hit tests, while
 * reacting to touches is left to its user.
 */
#include "game/menu/CVillageButton.h"

#include "engine/platform/Touch.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/common/NodeUtility.h"
#include "game/menu/MenuFactory.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/CSavedataVillage.h"

#include <cstdio>
#include <new>

namespace
{

const float kRuinIconScale = 3.0f;

} // namespace

// --- CVillageButtonNode ---

bool CVillageButtonNode::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpBackground);
    QX_LB_MEMBER(name, node, mpCover);
    QX_LB_MEMBER(name, node, mpIcon);
    QX_LB_MEMBER(name, node, mpLevelLabel);
    QX_LB_MEMBER(name, node, mpNameLabel);
    QX_LB_MEMBER(name, node, mpNewNode);
    return true;
}

void CVillageButtonNode::setup(const CVillageData& village)
{
    const CSavedataVillage* save = CSavedataUtility::sharedSavedataVillage();
    const uint32_t level = save->getLevel(village.id);
    if (level > 0)
    {
        setSpriteFrameByName(mpIcon, village.getImageFileName(level));
        mpNameLabel->setString(village.name);
        char text[16];
        // With a top level of 5, level 4 reads "Lv.4" and 5 or more reads "MAX". The buffer holds
        // even the largest 32-bit level: 3 characters, 10 digits and the terminator make 14 of 16
        // bytes.
        if (level < village.maxLevel)
        {
            std::snprintf(text, sizeof text, "Lv.%u", level);
        }
        else
        {
            std::snprintf(text, sizeof text, "MAX");
        }
        mpLevelLabel->setString(text);
    }
    else
    {
        mpNameLabel->setString("？？？？？");
        mpLevelLabel->setVisible(false);
        setSpriteFrameByName(mpIcon, "icon_question.png");
        // The question mark is centred on its parent's origin and enlarged.
        mpIcon->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        mpIcon->setPosition(engine::Vec2::ZERO);
        mpIcon->setScale(kRuinIconScale);
    }
    // Set outside the branches, so a ruined town can carry the NEW mark too.
    mpNewNode->setVisible(save->isNew(village.id));
    setScale9SpriteFrameByName(mpBackground, village.getFrameFileName(level));
}

bool CVillageButtonNode::hitTest(engine::Touch* touch) const
{
    const engine::Vec2 point = mpBackground->convertTouchToNodeSpace(touch);
    const engine::Size size = mpBackground->getContentSize();
    return engine::Rect(0.0f, 0.0f, size.width, size.height).containsPoint(point);
}

// --- CVillageButton ---

CVillageButton* CVillageButton::create()
{
    return createMenuNode<CVillageButton>();
}

// The other methods use mpNode unchecked, so a button whose init failed must not be used.
bool CVillageButton::init()
{
    if (!engine::Node::init())
    {
        return false;
    }
    mpNode = CVillageButtonNode::createFromLB("CVillageButton");
    if (mpNode == nullptr)
    {
        return false;
    }
    addChild(mpNode);
    return true;
}

void CVillageButton::setup(const CVillageData& village)
{
    mpNode->setup(village);
    mpNode->setButton(this);
    mVillage = village;
}

// Only the flag and the cover change. hitTest does not look at the flag, so whoever handles
// touches has to ask isEnabled.
void CVillageButton::setEnabled(bool enabled)
{
    mEnabled = enabled;
    mpNode->getCover()->setVisible(!enabled);
}

// Shares the cover with setEnabled and ignores the flag: releasing a disabled button would lift
// its cover, so call this for enabled buttons only.
void CVillageButton::setPressed(bool pressed)
{
    mpNode->getCover()->setVisible(pressed);
}

// Hides the mark on screen only; the savedata keeps its own state.
void CVillageButton::hideNewMark()
{
    mpNode->getNewNode()->setVisible(false);
}

bool CVillageButton::hitTest(engine::Touch* touch) const
{
    return mpNode->hitTest(touch);
}
