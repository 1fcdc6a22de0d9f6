#pragma once

#include "engine/controls/ControlButton.h"
#include "game/data/CItemData.h"
#include "game/hud/CCockpitItem.h"
#include "game/ui/CLayoutLayer.h"

#include <functional>
#include <vector>

namespace engine
{
class Label;
class Sprite;
class Touch;
namespace extension
{
class ScrollView;
}
namespace ui
{
class Scale9Sprite;
}
} // namespace engine
class CItemButton;
class CItemDetailWindow;
class CItemMenu;

// The face of an item of the item book ("CItemButton"): frame, picture, stock, name, the new and bonus-ready
// marks, and the cover that darkens a held or disabled item.
class CItemButtonNode : public CLayoutNode<CItemButtonNode>
{
public:
    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;

    virtual CItemButton* getItemButton() const { return mpItemButton; }
    virtual void setItemButton(CItemButton* button) { mpItemButton = button; }

    void setup(const CItemData& item);
    // Whether the touch lies on the frame (edges included).
    bool hitTest(engine::Touch* touch) const;

    engine::ui::Scale9Sprite* getBackground() const { return mpBackground; }
    engine::Node* getCover() const { return mpCover; }
    engine::Sprite* getIcon() const { return mpIcon; }
    engine::Label* getStockLabel() const { return mpStockLabel; }
    engine::Label* getNameLabel() const { return mpNameLabel; }
    engine::Node* getNewNode() const { return mpNewNode; }
    engine::Node* getProgressNode() const { return mpProgressNode; }

private:
    CItemButton* mpItemButton = nullptr;
    engine::ui::Scale9Sprite* mpBackground = nullptr;
    engine::Node* mpCover = nullptr;
    engine::Sprite* mpIcon = nullptr;
    engine::Label* mpStockLabel = nullptr;
    engine::Label* mpNameLabel = nullptr;
    engine::Node* mpNewNode = nullptr;
    engine::Node* mpProgressNode = nullptr;
};

// One item of the book's grid. The menu's layer does the pressing; the button only shows it.
class CItemButton : public engine::Node
{
public:
    static CItemButton* create();
    bool init() override;

    void setItem(const CItemData& item);
    void setEnabled(bool enabled);
    bool isEnabled() const { return mEnabled; }
    void setPressed(bool pressed);
    void hideNewMark();
    bool hitTest(engine::Touch* touch) const;

    CItemButtonNode* getNode() const { return mpNode; }
    const CItemData& getItem() const { return mItem; }

private:
    CItemButtonNode* mpNode = nullptr;
    CItemData mItem;
    bool mEnabled = false;
};

// The item book's layout ("CItemMenuLayer"): the five category buttons (tags 1 to 5, their badges 101 to 105)
// and the frame holding the scrolling grid of items, three to a row.
class CItemMenuLayer : public CLayoutNode<CItemMenuLayer>
{
public:
    static constexpr float kRowHeight = 180.0f;
    // Three whole rows of buttons (160 high, 180 apart) at rest.
    static constexpr float kViewHeight = 3 * kRowHeight;
    static constexpr float kColumnSpacing = 166.0f;

    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target,
                                                                const char* name) override;
    void onNodeLoaded(engine::Node* node, layoutreader::NodeLoader* loader) override;

    virtual CItemMenu* getItemMenu() const { return mpItemMenu; }
    virtual void setItemMenu(CItemMenu* menu) { mpItemMenu = menu; }

    // Rebuilds the grid from the save data; scrolls back to its top unless keepOffset.
    void setup(CItemData::Category category, bool keepOffset);
    void setupButtons(CItemData::Category category);
    void setSelectedItems(const std::vector<CItemData>& items) { mSelectedItems = items; }

    void onCategoryButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);

    engine::extension::ScrollView* getScrollView() const { return mpScrollView; }
    engine::Node* getScreenLayer() const { return mpScreenLayer; }
    engine::Node* getWindow() const { return mpWindow; }
    CItemButton* getPressedButton() const { return mpPressedButton; }
    CItemData::Category getCategory() const { return mCategory; }

private:
    void setupButtonTouchListener();

    CItemMenu* mpItemMenu = nullptr;
    engine::Node* mpScreenLayer = nullptr;
    engine::Node* mpWindow = nullptr;
    engine::extension::ScrollView* mpScrollView = nullptr;
    CItemButton* mpPressedButton = nullptr;
    std::vector<CItemData> mSelectedItems;
    CItemData::Category mCategory = CItemData::None;
};

// The item book: every item of the world by category with the player's stock. Opened from the main menu it
// lets the player hand items to the guide; opened by the map or a shrine it is the picker of one item.
class CItemMenu : public CCockpitItem
{
public:
    static constexpr unsigned kModeNone = 0;
    static constexpr unsigned kModeBook = 1;
    static constexpr unsigned kModeRequest = 2;
    static constexpr unsigned kModeOffering = 3;

    static CItemMenu* create();
    ~CItemMenu() override;
    bool init() override;

    unsigned getLeftButtonKind() const override { return 5; }
    unsigned getRightButtonKind() const override { return 0; }
    void onShow(bool animated) override;
    void onDismiss(bool animated) override;

    void setMode(unsigned mode) { mMode = mode; }
    unsigned getMode() const { return mMode; }
    void setSelectedItems(const std::vector<CItemData>& items);
    void setItemDecidedCallback(const std::function<void(const CItemData&)>& callback);
    void setCloseCallback(std::function<void()> callback) { mCloseCallback = std::move(callback); }

    void onItemSelected(CItemData item);

    CItemMenuLayer* getLayer() const { return mpLayer; }

private:
    void closeDetailWindow();

    CItemMenuLayer* mpLayer = nullptr;
    // The item page opened from this menu (retained): it closes with the menu.
    CItemDetailWindow* mpDetailWindow = nullptr;
    std::function<void(CItemData)> mItemDecidedCallback;
    std::function<void()> mCloseCallback;
    unsigned mMode = kModeNone;
};
