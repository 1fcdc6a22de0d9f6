#pragma once

#include "engine/controls/ControlButton.h"
#include "game/data/CComboData.h"
#include "game/data/CItemData.h"
#include "game/ui/CModalWindow.h"

#include <cstdint>
#include <vector>

class CCockpit;
class CMapScene;
class CShrineWindow;

namespace engine
{
class Label;
}

// The shrine window's layout ("CShrineWindow"): the shrine's name, three offering slots under mpItemNode
// (tags 0 to 2; in each the item button 101, plus 102, minus 103, picture 104 and count 105), the festival
// the slots make with its rate and time, the blinking "running" mark and the OK button that starts it.
class CShrineWindowLayer : public CModalWindowLayer<CShrineWindowLayer, CShrineWindow>
{
public:
    static constexpr unsigned kSlotCount = 3;
    static constexpr int kItemButtonTag = 101;
    static constexpr int kPlusButtonTag = 102;
    static constexpr int kMinusButtonTag = 103;
    static constexpr int kPictureTag = 104;
    static constexpr int kCountTag = 105;
    static constexpr int kCountPlateTag = 106;
    // Once a plus or minus button has been held this long, the count moves every frame.
    static constexpr float kRepeatDelay = 0.5f;

    // Which of a slot's count buttons a finger holds down.
    enum class Push
    {
        kNone,
        kPlus,
        kMinus,
    };

    // One offering slot; a slot counts as filled when it holds an item and a count.
    struct tItemUnit
    {
        CItemData item;
        uint32_t count = 0;
        Push pushState = Push::kNone;
        float pushTime = 0.0f;

        bool isFilled() const { return item.id != 0 && count != 0; }
    };

    CShrineWindowLayer();

    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target,
                                                                const char* name) override;
    void onNodeLoaded(engine::Node* node, layoutreader::NodeLoader* loader) override;

    // The slots from the shrine's last offering and every label for the running or the offering state.
    void setup(unsigned shrineId);
    // The slots anew from these ids (at most three, slot k the k-th).
    void setItems(const std::vector<unsigned>& itemIds);
    void resetUnit(unsigned index);
    // The item chosen for a slot: count 1 (0 without stock), the hold kept.
    void placeItem(unsigned index, const CItemData& item);
    // One more unit, up to the stock.
    void plusUnitItem(unsigned index);
    // Hold-to-repeat of the held plus and minus buttons.
    void updateItemCount(float dt);
    void updateItemButtons(bool locked);

    // The festival the slots make.
    void updateCombo();
    void updateParameters();
    // The running festival's time left.
    void updateTime();
    // The time the current offering would give, or "-".
    void updateBonusTimeLabel();
    // Every unit beyond the first of each item adds 5 % of the festival's base time.
    unsigned calculateComboTime() const;
    bool areAllUnitsFilled() const;

    void onOKButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    void onItemButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    void onPlusButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    void onMinusButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    void onComboButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);

    const std::vector<tItemUnit>& getUnits() const { return mUnits; }
    const CComboData& getCombo() const { return mCombo; }
    unsigned getShrineId() const { return mShrineId; }
    engine::Label* getNameLabel() const { return mpNameLabel; }
    engine::Label* getComboNameLabel() const { return mpComboNameLabel; }
    engine::Label* getBonusLabel() const { return mpBonusLabel; }
    engine::Label* getBonusTimeLabel() const { return mpBonusTimeLabel; }
    engine::Label* getActiveLabel() const { return mpActiveLabel; }
    engine::Node* getItemNode() const { return mpItemNode; }
    engine::extension::ControlButton* getOKButton() const { return mpOKButton; }
    // The slot node of that index.
    engine::Node* getSlotNode(unsigned index) const;

protected:
    void onShown() override;

private:
    // The count the item gets when placed: 1 while the player holds any.
    static uint32_t initialCount(const CItemData& item);
    // The slot of the pressed button (its parent's tag); false for a button outside the slots.
    static bool slotOf(engine::Ref* sender, unsigned& index);
    // Plus (1) or minus (2) button events on a slot.
    void pushCountButton(engine::Ref* sender, engine::extension::Control::EventType event, Push state);
    // One minus step: never below 1.
    void minusUnitItem(unsigned index);

    engine::Label* mpNameLabel = nullptr;
    engine::Label* mpComboNameLabel = nullptr;
    engine::Label* mpBonusLabel = nullptr;
    engine::Label* mpBonusTimeLabel = nullptr;
    engine::Label* mpActiveLabel = nullptr;
    engine::Node* mpItemNode = nullptr;
    engine::extension::ControlButton* mpOKButton = nullptr;
    unsigned mShrineId = 0;
    std::vector<tItemUnit> mUnits;
    CComboData mCombo;
};

// The window of a revived shrine: three local items are offered, and the festival they make starts. While
// the shrine's festival runs it shows the offered items locked with the rate and the time left.
class CShrineWindow : public CModalWindow<CShrineWindowLayer>
{
public:
    static CShrineWindow* create();
    bool init() override;

    virtual CMapScene* getMapScene() const { return mpMapScene; }
    virtual void setMapScene(CMapScene* scene) { mpMapScene = scene; }

    void setup(unsigned shrineId);
    void show();
    void update(float dt) override;
    // The scale-out; the per-frame update stops with it.
    void dismiss() override;

    // The festival list; with no festival running, a touched festival's items fill the slots.
    void onComboButtonPushed();
    // After the offering was saved: starts the festival, announcing it first when it was never held.
    void onOKButtonPushed(const CComboData& combo, const std::vector<unsigned>& items);
    // The item menu that chooses the item of a slot.
    void chooseItem(unsigned index);

    unsigned getShrineId() const { return mShrineId; }
    bool isFestivalRunning() const { return mFestivalRunning; }

private:
    // The HUD of the map scene, which opens the item menu.
    CCockpit* getCockpit() const;
    // The map scene's festival start, then the window's own close.
    void startFestival(const std::vector<unsigned>& items);

    CMapScene* mpMapScene = nullptr;
    unsigned mShrineId = 0;
    bool mFestivalRunning = false;
    float mSecondTimer = 0.0f;
};
