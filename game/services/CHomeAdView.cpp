/*
 * Builds a horizontal strip of icon buttons from a fixed table and opens the matching store page
 * when one is pressed. Each button's tag is its table index, which is how the shared press handler
 * finds the page. When the page cannot be opened, the handler passes that on to the holder's
 * callback, if one is set.
 */
#include "game/services/CHomeAdView.h"

#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Sprite.h"
#include "game/common/SoundEffect.h"
#include "game/services/CQuoraxSound.h"
#include "game/services/PlatformBridge.h"

#include <cstdio>

namespace
{

struct Entry
{
    int iconNumber;
    const char* storeAppId;
};

// The maker's other games: the icon drawn for each and its id in the store.
constexpr Entry kEntries[CHomeAdView::kEntryCount] = {
    {1, "900000001"}, {2, "900000002"}, {3, "900000003"}, {4, "900000004"}, {5, "900000005"},
};

const engine::Color3B kPressedTint(127, 127, 127);

} // namespace

CHomeAdView* CHomeAdView::create()
{
    auto* view = new CHomeAdView();
    if (!view->init())
    {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

bool CHomeAdView::init()
{
    if (!engine::Node::init())
    {
        return false;
    }
    engine::Menu* menu = engine::Menu::create();
    if (!menu)
    {
        return false;
    }
    // With anchor and position at zero, the item positions below count from the view's own origin.
    menu->setAnchorPoint(engine::Vec2::ZERO);
    menu->setPosition(engine::Vec2::ZERO);
    int added = 0;
    for (int i = 0; i < kEntryCount; ++i)
    {
        char frame[32];
        std::snprintf(frame, sizeof(frame), "app_icon_%02d.png", kEntries[i].iconNumber);
        // Number 1 gives "app_icon_01.png". The button needs two separate sprites because the
        // pressed one is tinted.
        engine::Sprite* normal = engine::Sprite::createWithSpriteFrameName(frame);
        engine::Sprite* selected = engine::Sprite::createWithSpriteFrameName(frame);
        if (!normal || !selected)
        {
            continue; // an icon missing from the sheets leaves its place out
        }
        selected->setColor(kPressedTint);
        engine::MenuItemSprite* item = engine::MenuItemSprite::create(
            normal, selected, [this](engine::Ref* sender) { onItemPushed(sender); });
        if (!item)
        {
            continue;
        }
        // The tag follows the table while the position follows the icons really added: if the
        // third icon is missing, the fourth gets tag 3 but stands at x = 240, closing the gap.
        item->setTag(i);
        item->setPosition(kItemSpacing * static_cast<float>(added), 0.0f);
        menu->addChild(item);
        ++added;
    }
    addChild(menu);
    return true;
}

std::string CHomeAdView::getStoreURL(int index)
{
    if (index < 0 || index >= kEntryCount)
    {
        return std::string();
    }
    return std::string("https://itunes.apple.com/app/id") + kEntries[index].storeAppId;
}

void CHomeAdView::onItemPushed(engine::Ref* sender)
{
    auto* item = dynamic_cast<engine::Node*>(sender);
    if (!item)
    {
        return;
    }
    playSE(SoundEffect::kClick);
    if (!openURL(getStoreURL(item->getTag())) && mNotOpened)
    {
        mNotOpened();
    }
}
