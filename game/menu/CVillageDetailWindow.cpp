/*
 * Fills and opens the page of one town. The layer's setup joins the town's data with the saved
 * level, the known items and the cleared quests, and builds the request icons anew each time.
 * Tapping the icon of a cleared quest leads back to the window, which opens the quest window
 * beside itself under the same parent. The window has to be set up before it is shown, because
 * showing it clears the NEW mark of the town it was given.
 */
#include "game/menu/CVillageDetailWindow.h"

#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/character/CCharacter.h"
#include "game/common/SoundEffect.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseItem.h"
#include "game/data/CDatabaseQuest.h"
#include "game/menu/CQuestWindow.h"
#include "game/menu/MenuFactory.h"
#include "game/savedata/CSavedataItem.h"
#include "game/savedata/CSavedataQuest.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/CSavedataVillage.h"
#include "game/services/CQuoraxSound.h"

#include <cstdio>
#include <new>

namespace
{

// Tags by which the layout marks the frame and the picture inside each item slot.
const int kSlotFrameTag = 1;
const int kSlotImageTag = 2;
const float kQuestIconSpacing = 110.0f;
const float kQuestIconScale = 3.0f;
const engine::Color3B kQuestIconGrey(127, 127, 127);

} // namespace

// --- CVillageDetailWindowLayer ---

bool CVillageDetailWindowLayer::onAssignLBMemberVariable(engine::Ref* target, const char* name,
                                                         engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpWindowLayer);
    QX_LB_MEMBER(name, node, mpNoLabel);
    QX_LB_MEMBER(name, node, mpLevelLabel);
    QX_LB_MEMBER(name, node, mpIcon);
    QX_LB_MEMBER(name, node, mpNameLabel);
    QX_LB_MEMBER(name, node, mpItemNode);
    QX_LB_MEMBER(name, node, mpTextLabel);
    QX_LB_MEMBER(name, node, mpQuestTitleLabel);
    QX_LB_MEMBER(name, node, mpCharacterNode);
    QX_LB_MEMBER(name, node, mpQuestNode);
    QX_LB_MEMBER(name, node, mpCloseButton);
    return true;
}

layoutreader::SEL_ControlHandler CVillageDetailWindowLayer::onResolveLBControlSelector(engine::Ref* target,
                                                                                       const char* name)
{
    if (target != this)
    {
        return nullptr;
    }
    QX_LB_CONTROL_SELECTOR(name, CVillageDetailWindowLayer::onCloseButtonPushed);
    return nullptr;
}

void CVillageDetailWindowLayer::onNodeLoaded(engine::Node* /*node*/, layoutreader::NodeLoader* /*loader*/)
{
    listenInsideFrame();
}

// May be called again for another town: texts are overwritten, and the quest and resident nodes
// are emptied before they are filled. mpWindow must already be set, as the request icons keep it
// for their callbacks.
void CVillageDetailWindowLayer::setup(const CVillageData& village)
{
    const uint32_t level = CSavedataUtility::sharedSavedataVillage()->getLevel(village.id);
    char number[16];
    // Pads to two digits: 7 gives "No.07", while 123 stays "No.123".
    std::snprintf(number, sizeof number, "No.%02u", village.no);
    mpNoLabel->setString(number);
    mpLevelLabel->setString(village.getLevelText(level));
    setSpriteFrameByName(mpIcon, village.getImageFileName(level));
    mpNameLabel->setString(village.name);
    mpTextLabel->setString(village.text);

    const unsigned itemCount = CSavedataUtility::sharedInstance()->getVillageItemCount(village.id);
    const CSavedataItem* items = CSavedataUtility::sharedSavedataItem();
    // The slot nodes carry the tags 0, 1 and 2 under mpItemNode.
    for (unsigned slot = 0; slot < 3; ++slot)
    {
        engine::Node* node = mpItemNode->getChildByTag(static_cast<int>(slot));
        // The cast yields null for a child of the wrong type just as for a missing one, so either
        // case skips this slot alone and the rest of the page is still filled.
        auto* frame = node != nullptr
                          ? dynamic_cast<engine::ui::Scale9Sprite*>(node->getChildByTag(kSlotFrameTag))
                          : nullptr;
        auto* image =
            node != nullptr ? dynamic_cast<engine::Sprite*>(node->getChildByTag(kSlotImageTag)) : nullptr;
        if (frame == nullptr || image == nullptr)
        {
            engine::log("Village page: item slot %u lacks its frame or picture", slot);
            continue;
        }
        // Both limits count: the first is how many items may be shown, the second guards the index
        // into the list. With a count of 3 but two items listed, slots 0 and 1 are filled and slot
        // 2 gets the question mark.
        if (slot < itemCount && slot < village.items.size())
        {
            const CItemData item = CDatabase::sharedDatabaseItem()->getData(village.items[slot]);
            setScale9SpriteFrameByName(frame, item.getFrameFileName(items->isBonus(item.id)));
            setSpriteFrameByName(image, item.getImageFileName());
        }
        else
        {
            setScale9SpriteFrameByName(frame, "frame_1.png");
            setSpriteFrameByName(image, "icon_question.png");
        }
    }

    mpQuestTitleLabel->setString("【居民的嘟囔】");
    mpQuestNode->removeAllChildren();
    engine::Menu* menu = engine::Menu::create();
    // At the origin, the menu's icons share the coordinates of the grey ones added directly to
    // mpQuestNode.
    menu->setPosition(engine::Vec2::ZERO);
    const std::vector<CQuestData> quests = CDatabase::sharedDatabaseQuest()->getDataListByVillage(village.id);
    const CSavedataQuest* answered = CSavedataUtility::sharedSavedataQuest();
    for (size_t j = 0; j < quests.size(); ++j)
    {
        // The place depends on the quest's index, 0, 110, 220 and so on, so cleared and open
        // requests keep the list's order in one row.
        const engine::Vec2 position(static_cast<float>(j) * kQuestIconSpacing, 0.0f);
        // Made for every quest: it is the pressed look of a cleared one, or the whole icon of an
        // open one.
        engine::Sprite* grey = engine::Sprite::createWithSpriteFrameName("icon_quest.png");
        grey->setColor(kQuestIconGrey);
        if (answered->isCleared(quests[j].id))
        {
            engine::Sprite* bright = engine::Sprite::createWithSpriteFrameName("icon_quest.png");
            CVillageDetailWindow* window = mpWindow;
            // The callback needs its own copy, as the quest list ends with this call. The window
            // is held as a plain pointer and must outlive the icon.
            const CQuestData quest = quests[j];
            auto* item = engine::MenuItemSprite::create(
                bright, grey, [window, quest](engine::Ref*) { window->openQuestWindow(quest); });
            item->setScale(kQuestIconScale);
            item->setPosition(position);
            menu->addChild(item);
        }
        else
        {
            // An open request stays outside the menu, so it cannot be tapped.
            grey->setScale(kQuestIconScale);
            grey->setPosition(position);
            mpQuestNode->addChild(grey);
        }
    }
    mpQuestNode->addChild(menu);

    // A town without requests has no resident to show: the place stays empty.
    mpCharacterNode->removeAllChildren();
    // The first request in the list decides which resident appears.
    if (!quests.empty())
    {
        mpCharacterNode->addChild(CCharacter::createWithID(quests.front().charaId));
    }
}

// --- CVillageDetailWindow ---

CVillageDetailWindow* CVillageDetailWindow::create()
{
    return createMenuNode<CVillageDetailWindow>();
}

bool CVillageDetailWindow::init()
{
    return initWithLayout("CVillageDetailWindow");
}

void CVillageDetailWindow::setup(const CVillageData& village)
{
    mpLayer->setup(village);
    mVillage = village;
}

// Call after setup. A town id of 0 counts as no town, and then no mark is cleared.
void CVillageDetailWindow::show()
{
    CModalWindow::show();
    if (mVillage.id != 0)
    {
        CSavedataUtility::sharedSavedataVillage()->setNew(mVillage.id, false);
    }
}

void CVillageDetailWindow::openQuestWindow(const CQuestData& quest)
{
    // Taps are ignored, without a sound, while the layer is not ready.
    if (!mpLayer->isReady())
    {
        return;
    }
    playSE(SoundEffect::kClick);
    CQuestWindow* window = CQuestWindow::create();
    if (window == nullptr)
    {
        return;
    }
    window->setup(quest, CQuestWindow::kKindReadRequest);
    // The quest window becomes a sibling, not a child, so this page must itself have a parent when
    // an icon is tapped.
    getParent()->addChild(window);
    window->show();
}
