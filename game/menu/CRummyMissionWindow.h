#pragma once

#include "engine/controls/TableView.h"
#include "game/data/CRummyMissionData.h"
#include "game/ui/CBaseScene.h"
#include "game/ui/CLayoutCell.h"
#include "game/ui/CLayoutLayer.h"
#include "game/ui/CModalWindow.h"
#include "game/ui/CWindowBase.h"

#include <functional>
#include <vector>

namespace engine
{
class Label;
}
class CRummyMissionCell;
class CRummyMissionWindow;

// The face of one mission ("CRummyMissionCell"): number, text, progress or the get button with the reward.
class CRummyMissionNode : public CLayoutNode<CRummyMissionNode>
{
public:
    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target,
                                                                const char* name) override;

    virtual CRummyMissionCell* getCell() const { return mpCell; }
    virtual void setCell(CRummyMissionCell* cell) { mpCell = cell; }

    void setup(const CRummyMissionData& mission);
    // Where the reward's feathers fly from: the get button's holder, in world space.
    engine::Vec2 getCenterPoint() const;

    void onGetButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);

    // The mission's text, with the village's name for a village mission.
    static std::string missionText(const CRummyMissionData& mission);
    // "count/value" of a mission not yet achieved.
    static std::string progressText(const CRummyMissionData& mission);

    engine::Node* getButtonNode() const { return mpButtonNode; }
    engine::Label* getRewardLabel() const { return mpRewardLabel; }
    engine::Label* getTextLabel() const { return mpTextLabel; }
    engine::Label* getProgressLabel() const { return mpProgressLabel; }
    engine::extension::ControlButton* getGetButton() const { return mpGetButton; }
    engine::Node* getCover() const { return mpCover; }

private:
    CRummyMissionCell* mpCell = nullptr;
    engine::Node* mpBackground = nullptr;
    engine::Node* mpButtonNode = nullptr;
    engine::Label* mpNoLabel = nullptr;
    engine::Label* mpRewardLabel = nullptr;
    engine::Label* mpTextLabel = nullptr;
    engine::Label* mpProgressLabel = nullptr;
    engine::extension::ControlButton* mpGetButton = nullptr;
    engine::Node* mpCover = nullptr;
};

class CRummyMissionCell : public CLayoutCell<CRummyMissionCell, CRummyMissionNode>
{
public:
    using GetCallback = std::function<void(const CRummyMissionData&)>;

    static CRummyMissionCell* create();
    bool init() override;

    void setWindow(CRummyMissionWindow* window) { mpWindow = window; }
    CRummyMissionWindow* getWindow() const { return mpWindow; }
    void setup(const CRummyMissionData& mission);
    void setGetCallback(GetCallback callback) { mGetCallback = std::move(callback); }
    engine::Vec2 getCenterPoint() const;
    // The click, then the get callback with the cell's mission.
    void onGet();

    const CRummyMissionData& getMission() const { return mMission; }

private:
    CRummyMissionWindow* mpWindow = nullptr;
    CRummyMissionData mMission;
    GetCallback mGetCallback;
};

// The window's layout ("CRummyMissionWindow"): the area's name, the table of missions whose reward waits or
// is still to earn, and the all-clear mark.
class CRummyMissionWindowLayer : public CModalWindowLayer<CRummyMissionWindowLayer, CRummyMissionWindow>,
                                 public engine::extension::TableViewDataSource
{
public:
    // Four whole missions at rest, the scroll mark in the room under them.
    static constexpr float kCellHeight = 125.0f;
    static constexpr float kViewHeight = 500.0f;

    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target,
                                                                const char* name) override;
    void onNodeLoaded(engine::Node* node, layoutreader::NodeLoader* loader) override;

    void setup(unsigned map);

    engine::Size cellSizeForTable(engine::extension::TableView* table) override;
    engine::extension::TableViewCell* tableCellAtIndex(engine::extension::TableView* table,
                                                       ssize_t index) override;
    ssize_t numberOfCellsInTableView(engine::extension::TableView* table) override;

    engine::extension::TableView* getTableView() const { return mpTableView; }
    const std::vector<CRummyMissionData>& getList() const { return mList; }
    engine::Label* getAreaLabel() const { return mpAreaLabel; }
    engine::Node* getAllClearNode() const { return mpAllClearNode; }

protected:
    void onShown() override;

private:
    engine::Label* mpAreaLabel = nullptr;
    engine::Node* mpAllClearNode = nullptr;
    engine::extension::TableView* mpTableView = nullptr;
    std::vector<CRummyMissionData> mList;
};

// The guide's missions of one map: small goals whose rewards are feathers, collected here.
class CRummyMissionWindow : public CModalWindow<CRummyMissionWindowLayer>
{
public:
    static CRummyMissionWindow* create();
    // A window of the missions of <map> shown in <parent>, over <scene>; null when it fails.
    static CRummyMissionWindow* open(unsigned map, CBaseScene* scene, engine::Node* parent);
    bool init() override;

    void setup(unsigned map);
    void setScene(CBaseScene* scene) { mpScene = scene; }
    // The scene that opened the window (the one it stands in, until set).
    CBaseScene* getScene() const override;
    void show();
    // While the frame stands: the click, the scene's menu-closed hook and the scale-out.
    void close() override;
    // Marks the reward collected, pays it and lets its feathers fly to the HUD from `position`.
    void onGetReward(const CRummyMissionData& mission, const engine::Vec2& position);

private:
    CBaseScene* mpScene = nullptr;
};
