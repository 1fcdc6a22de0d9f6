/*
 * Declares the ability menu from the single row up to the HUD item. The menu owns the flow of
 * confirming and unlocking, the layer holds the list and serves it to the table, and each cell
 * pairs one ability with the node that draws it. The pointers leading back up, from node to cell
 * and from cell or layer to menu, are plain and retain nothing. They are set after creation, and a
 * press on a row is dropped while its links are not complete.
 */
#pragma once

#include "engine/controls/ControlButton.h"
#include "engine/controls/TableView.h"
#include "game/data/CUpgradeData.h"
#include "game/hud/CCockpitItem.h"
#include "game/ui/CLayoutCell.h"
#include "game/ui/CLayoutLayer.h"

#include <vector>

namespace engine
{
class Label;
}
class CGodPointIndicator;
class CUpgradeCell;
class CUpgradeMenu;

// The face of one ability ("CUpgradeCell"): name, text, status or the get button with its price, NEW mark.
class CUpgradeNode : public CLayoutNode<CUpgradeNode>
{
public:
    // Marks the price among the button's children. The layout's own children of the button must
    // not use the same tag, or setup could remove one of them instead.
    static constexpr int kPriceTag = 100;

    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target,
                                                                const char* name) override;

    virtual CUpgradeCell* getCell() const { return mpCell; }
    // Stores the pointer without retaining it; the cell passes itself in from its own setup.
    virtual void setCell(CUpgradeCell* cell) { mpCell = cell; }

    void setup(const CUpgradeData& upgrade);
    void onGetButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);

    engine::Label* getNameLabel() const { return mpNameLabel; }
    engine::Label* getStatusLabel() const { return mpStatusLabel; }
    engine::extension::ControlButton* getButton() const { return mpButton; }
    engine::Node* getNewNode() const { return mpNewNode; }

private:
    // Null until the cell's first setup; presses are ignored until then.
    CUpgradeCell* mpCell = nullptr;
    // The labels, the button and the mark come from the layout. setup uses them unchecked, so the
    // layout has to provide each of them under its member's name.
    engine::Label* mpNameLabel = nullptr;
    engine::Label* mpTextLabel = nullptr;
    engine::Label* mpStatusLabel = nullptr;
    engine::extension::ControlButton* mpButton = nullptr;
    engine::Node* mpNewNode = nullptr;
};

// A table row that shows different abilities in turn as it is reused. It remembers which ability
// it shows now and which menu to tell about a press.
class CUpgradeCell : public CLayoutCell<CUpgradeCell, CUpgradeNode>
{
public:
    static CUpgradeCell* create();
    bool init() override;

    virtual CUpgradeMenu* getMenu() const { return mpMenu; }
    virtual void setMenu(CUpgradeMenu* menu) { mpMenu = menu; }

    void setup(const CUpgradeData& upgrade);

    // Refers to the cell's own data, which the next setup overwrites; copy it to keep it longer.
    const CUpgradeData& getUpgrade() const { return mUpgrade; }

private:
    // Set by the layer each time it fills the row.
    CUpgradeMenu* mpMenu = nullptr;
    // A copy rather than a pointer into the layer's list, since that list is replaced whenever a
    // tab is loaded.
    CUpgradeData mUpgrade;
};

// The ability menu's layout ("CUpgradeMenuLayer"): the two tabs, the player's GP and the table of abilities.
class CUpgradeMenuLayer : public CLayoutLayer<CUpgradeMenuLayer>,
                          public engine::extension::TableViewDataSource
{
public:
    // Doubles as the argument of setup and setupButtons, which take a plain unsigned and match it
    // against these two values.
    enum Kind : unsigned
    {
        kKindUntaken = 0,
        kKindTaken = 1,
    };
    // Used for the row size as well as the view height below, which comes to 2 * 260 - 8 = 512.
    static constexpr float kCellHeight = 260.0f;
    // Two whole abilities at rest: the second cell's blank margin under its frame may lie below the view.
    static constexpr float kViewHeight = 2 * kCellHeight - 8.0f;

    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target,
                                                                const char* name) override;
    void onNodeLoaded(engine::Node* node, layoutreader::NodeLoader* loader) override;

    virtual CUpgradeMenu* getMenu() const { return mpMenu; }
    // Call before setup, so that the rows made during the reload already receive the menu.
    virtual void setMenu(CUpgradeMenu* menu) { mpMenu = menu; }

    // Shows the tab's list; keepPosition keeps the rows' distance from the top of the list.
    void setup(unsigned kind, bool keepPosition);
    // Only the buttons change here; setup calls it last, after the list has been reloaded.
    void setupButtons(unsigned kind);

    void onUntakenButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    void onTakenButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);

    // The table calls these three to lay itself out. The count and the rows are taken from mList,
    // the width from the window.
    engine::Size cellSizeForTable(engine::extension::TableView* table) override;
    engine::extension::TableViewCell* tableCellAtIndex(engine::extension::TableView* table,
                                                       ssize_t index) override;
    ssize_t numberOfCellsInTableView(engine::extension::TableView* table) override;

    CGodPointIndicator* getGpIndicator() const { return mpGpIndicator; }
    engine::extension::TableView* getTableView() const { return mpTableView; }
    const std::vector<CUpgradeData>& getList() const { return mList; }
    engine::extension::ControlButton* getUntakenButton() const { return mpUntakenButton; }
    engine::extension::ControlButton* getTakenButton() const { return mpTakenButton; }

private:
    CUpgradeMenu* mpMenu = nullptr;
    engine::Node* mpWindow = nullptr;
    engine::extension::ControlButton* mpUntakenButton = nullptr;
    engine::extension::ControlButton* mpTakenButton = nullptr;
    engine::Node* mpGpNode = nullptr;
    // Created in onNodeLoaded and added under mpGpNode; null before that.
    CGodPointIndicator* mpGpIndicator = nullptr;
    engine::extension::TableView* mpTableView = nullptr;
    // The abilities of the open tab, one per row in the same order. Change it only together with a
    // reload of the table, or rows and entries no longer match.
    std::vector<CUpgradeData> mList;
};

// The HUD menu in which god points unlock abilities.
class CUpgradeMenu : public CCockpitItem
{
public:
    static CUpgradeMenu* create();
    bool init() override;

    unsigned getLeftButtonKind() const override { return 5; }
    unsigned getRightButtonKind() const override { return 0; }
    void onShow(bool animated) override;
    void onDismiss(bool animated) override;

    // Asks for confirmation; "解放" unlocks.
    void onGetButtonPushed(const CUpgradeData& upgrade);
    // Called from the confirmation's button, possibly after the menu has left its parent; then
    // only the savedata changes.
    void unlock(const CUpgradeData& upgrade);

    CUpgradeMenuLayer* getLayer() const { return mpLayer; }

private:
    // Null until init succeeds; afterwards it is a child of the content layer.
    CUpgradeMenuLayer* mpLayer = nullptr;
};
