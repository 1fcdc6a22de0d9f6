/*
 * Shows the temple's backdrop and the stretchable table picture. init creates both pictures but
 * places neither; refresh does that, so it has to run before the node is shown and again whenever
 * the table level or the banner height changes. The table picture is laid out from getTableRect,
 * the same rectangle callers get, so the two agree.
 */
#include "game/temple/CTempleBackground.h"

#include "engine/scene/Sprite.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/common/CreateUtility.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/temple/TempleGeometry.h"

namespace
{
constexpr float kTempleScale = 4.0f;
} // namespace

CTempleBackground* CTempleBackground::create()
{
    return createAutoreleased<CTempleBackground>();
}

bool CTempleBackground::init()
{
    if (!engine::Node::init())
    {
        return false;
    }
    mpBackSprite = engine::Sprite::createWithSpriteFrameName("temple_bg.png");
    if (mpBackSprite != nullptr)
    {
        mpBackSprite->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
        mpBackSprite->setScale(kTempleScale);
        addChild(mpBackSprite);
    }
    mpTableSprite = engine::ui::Scale9Sprite::createWithSpriteFrameName("temple_table.png");
    if (mpTableSprite != nullptr)
    {
        mpTableSprite->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
        // The insets mark the border that keeps its size when refresh stretches the table to a new
        // preferred size.
        mpTableSprite->setInsetTop(25.6f);
        mpTableSprite->setInsetBottom(64.0f);
        mpTableSprite->setInsetLeft(25.6f);
        mpTableSprite->setInsetRight(25.6f);
        addChild(mpTableSprite);
    }
    return true;
}

void CTempleBackground::refresh()
{
    const float banner = CSavedataUtility::sharedInstance()->getAdBannerHeight();
    if (mpBackSprite != nullptr)
    {
        mpBackSprite->setPosition(engine::Vec2(0.0f, -banner));
    }
    // Stored before getTableRect is called, because that method works from mTableLevel; the other
    // way round the table would be drawn at the previous level.
    mTableLevel = CSavedataUtility::sharedSavedataUpgrade()->getLevel(AbilityKind::kTableSize);
    const engine::Rect rect = getTableRect();
    if (mpTableSprite != nullptr)
    {
        mpTableSprite->setPreferredSize(rect.size);
        mpTableSprite->setPosition(rect.origin);
    }
}

engine::Rect CTempleBackground::getTableRect() const
{
    return temple::getTableRect(mTableLevel, CSavedataUtility::sharedInstance()->getAdBannerHeight());
}
