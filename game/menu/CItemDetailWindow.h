#pragma once

#include "engine/controls/ControlButton.h"
#include "game/data/CItemData.h"
#include "game/ui/CModalWindow.h"

#include <functional>
#include <string>

namespace engine
{
class Label;
class Sprite;
namespace ui
{
class Scale9Sprite;
}
} // namespace engine
class CItemDetailWindow;

// The item page's layout ("CItemDetailWindow"): the item in full, the decide button and the part that hands
// the item's quota to the guide.
class CItemDetailWindowLayer : public CModalWindowLayer<CItemDetailWindowLayer, CItemDetailWindow>
{
public:
    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target,
                                                                const char* name) override;
    void onNodeLoaded(engine::Node* node, layoutreader::NodeLoader* loader) override;

    void setup(const CItemData& item, bool showDecide, bool showBonus);
    using CModalWindowLayer<CItemDetailWindowLayer, CItemDetailWindow>::update;
    // The fields that a give changes, read again from the save data.
    void update(const CItemData& item);

    void onBonusButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    void onGiveButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);

    engine::Label* getNoLabel() const { return mpNoLabel; }
    engine::Label* getRarityLabel() const { return mpRarityLabel; }
    engine::ui::Scale9Sprite* getFrame() const { return mpFrame; }
    engine::Label* getNameLabel() const { return mpNameLabel; }
    engine::Label* getBonusValueLabel() const { return mpBonusValueLabel; }
    engine::Label* getBonusGetLabel() const { return mpBonusGetLabel; }
    engine::Label* getStockLabel() const { return mpStockLabel; }
    engine::Label* getTextLabel() const { return mpTextLabel; }
    engine::Node* getBonusButtonNode() const { return mpBonusButtonNode; }
    engine::extension::ControlButton* getBonusButton() const { return mpBonusButton; }
    engine::extension::ControlButton* getGiveButton() const { return mpGiveButton; }

    // "稀有度：" and the stars of a rank: 1, 3 or 5 for ranks 1 to 3, none for any other.
    static std::string rarityText(unsigned rank);

protected:
    void onShown() override;

private:
    engine::Label* mpNoLabel = nullptr;
    engine::Label* mpRarityLabel = nullptr;
    engine::ui::Scale9Sprite* mpFrame = nullptr;
    engine::Sprite* mpIcon = nullptr;
    engine::Label* mpNameLabel = nullptr;
    engine::Label* mpBonusValueLabel = nullptr;
    engine::Label* mpBonusGetLabel = nullptr;
    engine::Label* mpStockLabel = nullptr;
    engine::Label* mpTextLabel = nullptr;
    engine::Node* mpBonusButtonNode = nullptr;
    engine::extension::ControlButton* mpBonusButton = nullptr;
    engine::extension::ControlButton* mpGiveButton = nullptr;
    bool mShowBonus = false;
    bool mShowDecide = false;
};

// One item in full over the HUD. It closes itself; the item menu under it stays open.
class CItemDetailWindow : public CModalWindow<CItemDetailWindowLayer>
{
public:
    static CItemDetailWindow* create();
    bool init() override;

    void setup(const CItemData& item, bool showDecide, bool showBonus);
    void setDecideButtonTitle(const std::string& text);
    void setDecideCallback(std::function<void()> callback) { mDecideCallback = std::move(callback); }
    void setGiveCallback(std::function<void()> callback) { mGiveCallback = std::move(callback); }

    void show();
    void onShown();
    void onDecide();
    // Hands the item's quota to the guide for a permanent rise of the maximum stamina, once per item.
    void giveToGuide();

    const CItemData& getItem() const { return mItem; }

private:
    CItemData mItem;
    std::function<void()> mDecideCallback;
    std::function<void()> mGiveCallback;
};
