#pragma once

#include "engine/controls/ControlButton.h"
#include "game/data/CItemData.h"
#include "game/data/CVillageData.h"
#include "game/hud/CCockpitItem.h"
#include "game/ui/CLayoutLayer.h"

namespace engine
{
class Touch;
namespace extension
{
class ScrollView;
}
} // namespace engine
class CVillageButton;
class CVillageMenu;

// The village menu's layout ("CVillageMenuLayer"): the five category buttons and the frame holding the
// scrolling grid of towns, three to a row.
class CVillageMenuLayer : public CLayoutNode<CVillageMenuLayer>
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

    virtual CVillageMenu* getMenu() const { return mpMenu; }
    virtual void setMenu(CVillageMenu* menu) { mpMenu = menu; }

    // Rebuilds the grid from the save data and scrolls back to its top.
    void setup(CItemData::Category category);
    void setupButtons(CItemData::Category category);

    void onCategoryButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);

    engine::extension::ScrollView* getScrollView() const { return mpScrollView; }
    engine::Node* getScreenLayer() const { return mpScreenLayer; }
    engine::Node* getWindow() const { return mpWindow; }
    CVillageButton* getPressedButton() const { return mpPressedButton; }

private:
    void setupButtonTouchListener();

    CVillageMenu* mpMenu = nullptr;
    engine::Node* mpScreenLayer = nullptr;
    engine::Node* mpWindow = nullptr;
    engine::extension::ScrollView* mpScrollView = nullptr;
    CVillageButton* mpPressedButton = nullptr;
};

// The HUD menu of the world's towns; a released press on a revived town opens its page.
class CVillageMenu : public CCockpitItem
{
public:
    static CVillageMenu* create();
    bool init() override;

    unsigned getLeftButtonKind() const override { return 5; }
    unsigned getRightButtonKind() const override { return 0; }

    void openDetailWindow(const CVillageData& village);

    CVillageMenuLayer* getLayer() const { return mpLayer; }

private:
    CVillageMenuLayer* mpLayer = nullptr;
};
