#pragma once

#include "engine/controls/ControlButton.h"
#include "engine/controls/TableView.h"
#include "game/data/CAchievementData.h"
#include "game/hud/CCockpitItem.h"
#include "game/ui/CLayoutCell.h"
#include "game/ui/CLayoutLayer.h"

#include <string>
#include <vector>

namespace engine
{
class Label;
class Sprite;
} // namespace engine
class CAchievementCell;
class CAchievementMenu;

// The face of one title ("CAchievementCell"): name, text, progress and the cover of a title not yet earned.
class CAchievementNode : public CLayoutNode<CAchievementNode>
{
public:
    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;

    virtual CAchievementCell* getCell() const { return mpCell; }
    virtual void setCell(CAchievementCell* cell) { mpCell = cell; }

    void setup(const CAchievementData& achievement);

    // The count a visible title not yet earned shows against its condition value; false for kinds without
    // one (and for discovered festivals above 30).
    static bool currentCount(const CAchievementData& achievement, unsigned& count);

    engine::Label* getNameLabel() const { return mpNameLabel; }
    engine::Label* getTextLabel() const { return mpTextLabel; }
    engine::Label* getProgressLabel() const { return mpProgressLabel; }
    engine::Node* getCover() const { return mpCover; }

private:
    CAchievementCell* mpCell = nullptr;
    engine::Node* mpBackground = nullptr;
    engine::Sprite* mpIcon = nullptr;
    engine::Label* mpNameLabel = nullptr;
    engine::Label* mpTextLabel = nullptr;
    engine::Label* mpProgressLabel = nullptr;
    engine::Node* mpCover = nullptr;
};

class CAchievementCell : public CLayoutCell<CAchievementCell, CAchievementNode>
{
public:
    static CAchievementCell* create();
    bool init() override;

    void setup(const CAchievementData& achievement);

    const CAchievementData& getAchievement() const { return mAchievement; }

private:
    CAchievementData mAchievement;
};

// The title menu's layout ("CAchievementMenuLayer"): three tabs, the earned counter and the table of titles.
class CAchievementMenuLayer : public CLayoutLayer<CAchievementMenuLayer>,
                              public engine::extension::TableViewDataSource
{
public:
    enum Kind : unsigned
    {
        kKindAll = 1,
        kKindCleared = 2,
        kKindUncleared = 3,
    };

    static constexpr float kCellHeight = 120.0f;
    // Four whole titles at rest; the scroll mark bobs under them while more lie below.
    static constexpr float kViewHeight = 4 * kCellHeight;

    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target,
                                                                const char* name) override;
    void onNodeLoaded(engine::Node* node, layoutreader::NodeLoader* loader) override;

    virtual CAchievementMenu* getAchievementMenu() const { return mpAchievementMenu; }
    virtual void setAchievementMenu(CAchievementMenu* menu) { mpAchievementMenu = menu; }

    void setup(unsigned kind);
    // The pressed tab is disabled, the others enabled.
    void setupButtons(unsigned kind);
    void onKindButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);

    engine::Size cellSizeForTable(engine::extension::TableView* table) override;
    engine::extension::TableViewCell* tableCellAtIndex(engine::extension::TableView* table,
                                                       ssize_t index) override;
    ssize_t numberOfCellsInTableView(engine::extension::TableView* table) override;

    // "earned/listed", where titles listed only once earned count only when earned.
    static std::string progressText();

    engine::extension::TableView* getTableView() const { return mpTableView; }
    const std::vector<CAchievementData>& getList() const { return mList; }
    engine::Label* getProgressLabel() const { return mpProgressLabel; }
    engine::Node* getScreenLayer() const { return mpScreenLayer; }
    engine::extension::ControlButton* getKindButton(unsigned kind) const;

private:
    CAchievementMenu* mpAchievementMenu = nullptr;
    engine::Node* mpScreenLayer = nullptr;
    engine::Node* mpWindow = nullptr;
    engine::Label* mpProgressLabel = nullptr;
    engine::extension::TableView* mpTableView = nullptr;
    std::vector<CAchievementData> mList;
};

// The list of the player's titles. It only shows them: titles are earned and rewarded elsewhere.
class CAchievementMenu : public CCockpitItem
{
public:
    static CAchievementMenu* create();
    bool init() override;

    unsigned getLeftButtonKind() const override { return 5; }
    unsigned getRightButtonKind() const override { return 0; }
    void onShow(bool animated) override;

    CAchievementMenuLayer* getLayer() const { return mpLayer; }

private:
    CAchievementMenuLayer* mpLayer = nullptr;
};
