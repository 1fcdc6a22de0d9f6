#pragma once

#include "engine/controls/TableView.h"
#include "game/data/CComboData.h"
#include "game/ui/CLayoutCell.h"
#include "game/ui/CModalWindow.h"

#include <functional>
#include <vector>

class CComboCell;
class CComboWindow;
class CMapScene;

namespace engine
{
class Label;
}

// One festival's row ("CComboCell"): number, name, rate and base time, three obtained items in slots under
// mpLayer (tags 0 to 2; frame 1, picture 2, count 3), the "more" mark and the cover over a festival not yet
// held.
class CComboNode : public CLayoutNode<CComboNode>
{
public:
    static constexpr int kFrameTag = 1;
    static constexpr int kPictureTag = 2;
    static constexpr int kCountTag = 3;

    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;

    virtual CComboCell* getCell() const { return mpCell; }
    virtual void setCell(CComboCell* cell) { mpCell = cell; }

    void setup(const CComboData& combo);

    const std::vector<unsigned>& getItems() const { return mItems; }
    engine::Node* getLayer() const { return mpLayer; }
    engine::Node* getCover() const { return mpCover; }
    engine::Label* getNoLabel() const { return mpNoLabel; }
    engine::Label* getNameLabel() const { return mpNameLabel; }
    engine::Label* getRateLabel() const { return mpRateLabel; }
    engine::Label* getTimeLabel() const { return mpTimeLabel; }
    engine::Label* getEtcLabel() const { return mpEtcLabel; }

private:
    CComboCell* mpCell = nullptr;
    engine::Node* mpLayer = nullptr;
    engine::Node* mpBackground = nullptr;
    engine::Node* mpCover = nullptr;
    engine::Label* mpNoLabel = nullptr;
    engine::Label* mpNameLabel = nullptr;
    engine::Label* mpRateLabel = nullptr;
    engine::Label* mpTimeLabel = nullptr;
    engine::Label* mpEtcLabel = nullptr;
    std::vector<unsigned> mItems;
};

class CComboCell : public CLayoutCell<CComboCell, CComboNode>
{
public:
    static CComboCell* create();
    bool init() override;

    virtual CComboWindow* getWindow() const { return mpWindow; }
    virtual void setWindow(CComboWindow* window) { mpWindow = window; }

    void setup(const CComboData& combo);
    // A held festival can be chosen; any other is covered.
    void setEnabled(bool enabled);
    bool isEnabled() const { return mEnabled; }
    // The cover while a finger is on the row.
    void setHighlighted(bool highlighted);
    // The ids of the items the row shows.
    std::vector<unsigned> getItems() const { return mpNode->getItems(); }

    const CComboData& getCombo() const { return mCombo; }

private:
    CComboWindow* mpWindow = nullptr;
    CComboData mCombo;
    bool mEnabled = false;
};

// The festival list's layout ("CComboWindow"): the frame with the four sort buttons (tags 1 to 4) and the
// scrolling table of every festival.
class CComboWindowLayer : public CModalWindowLayer<CComboWindowLayer, CComboWindow>,
                          public engine::extension::TableViewDataSource,
                          public engine::extension::TableViewDelegate
{
public:
    // The orders of the list, by the tags of their buttons.
    enum Sort
    {
        kSortNo = 1,
        kSortRate = 2,
        kSortTime = 3,
        kSortState = 4,
    };

    // One whole festival and the heading line of the next, over the band of the scroll mark.
    static constexpr float kViewHeight = 265.0f;
    static constexpr float kViewBottom = 79.0f;
    static constexpr float kCellHeight = 210.0f;

    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target,
                                                                const char* name) override;
    void onNodeLoaded(engine::Node* node, layoutreader::NodeLoader* loader) override;

    // Every festival of the master data, in the first order.
    void setup();
    void changeSort(Sort sort);
    void setSelectable(bool selectable) { mSelectable = selectable; }

    void onSortButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);

    engine::Size cellSizeForTable(engine::extension::TableView* table) override;
    ssize_t numberOfCellsInTableView(engine::extension::TableView* table) override;
    engine::extension::TableViewCell* tableCellAtIndex(engine::extension::TableView* table,
                                                       ssize_t index) override;
    void tableCellTouched(engine::extension::TableView* table,
                          engine::extension::TableViewCell* cell) override;
    void tableCellHighlight(engine::extension::TableView* table,
                            engine::extension::TableViewCell* cell) override;
    void tableCellUnhighlight(engine::extension::TableView* table,
                              engine::extension::TableViewCell* cell) override;

    const std::vector<CComboData>& getComboList() const { return mComboList; }
    engine::extension::TableView* getTableView() const { return mpTableView; }
    bool isSelectable() const { return mSelectable; }

private:
    // The row, when it is enabled and the list chooses.
    CComboCell* choosableCell(engine::extension::TableViewCell* cell) const;

    engine::extension::TableView* mpTableView = nullptr;
    std::vector<CComboData> mComboList;
    bool mSelectable = false;
};

// Every festival in a scrolling list with four orders. With a callback (the shrine's, while no festival
// runs), touching a held festival hands its shown items to the opener.
class CComboWindow : public CModalWindow<CComboWindowLayer>
{
public:
    using Callback = std::function<void(std::vector<unsigned>)>;

    static CComboWindow* create();
    bool init() override;

    virtual CMapScene* getMapScene() const { return mpMapScene; }
    virtual void setMapScene(CMapScene* scene) { mpMapScene = scene; }

    void setup();
    void setCallback(Callback callback);
    void onCellTouched(const std::vector<unsigned>& itemIds);

private:
    CMapScene* mpMapScene = nullptr;
    Callback mCallback;
};
