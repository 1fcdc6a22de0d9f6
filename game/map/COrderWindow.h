#pragma once

#include "game/ui/CModalWindow.h"

#include <functional>

class CCharacter;
class COrderWindow;

namespace engine
{
class Label;
class Sprite;
namespace ui
{
class Scale9Sprite;
}
} // namespace engine

class COrderWindowLayer : public CModalWindowLayer<COrderWindowLayer, COrderWindow>
{
public:
    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    void onNodeLoaded(engine::Node* node, layoutreader::NodeLoader* loader) override;
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target, const char* name) override;

    // The villager, the wanted item with the count asked and held, the reward and, for a time-limited order,
    // the festival rumour with the time left.
    void setup(unsigned orderId);
    void updateTimeLimit(unsigned seconds);
    // The buttons go grey, the villager thanks, "CLEAR!" is stamped over the frame; `done` runs 2.05 s later.
    void showClearEffect(std::function<void()> done);
    // The frame's centre, a little raised, in world coordinates (where the experience pop starts).
    engine::Vec2 getWindowCenterPoint() const;

    void onGiveButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    void onPassButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);

    CCharacter* getCharacter() const { return mpCharacter; }
    engine::Label* getNameLabel() const { return mpNameLabel; }
    engine::Label* getMessageLabel() const { return mpMessageLabel; }
    engine::ui::Scale9Sprite* getItemFrame() const { return mpItemFrame; }
    engine::Sprite* getItemIcon() const { return mpItemIcon; }
    engine::Label* getItemNameLabel() const { return mpItemNameLabel; }
    engine::Label* getItemCountLabel() const { return mpItemCountLabel; }
    engine::Label* getItemStockLabel() const { return mpItemStockLabel; }
    engine::Label* getExpLabel() const { return mpExpLabel; }
    engine::Node* getSpecialOrderNode() const { return mpSpecialOrderNode; }
    engine::Label* getSpecialBonusLabel() const { return mpSpecialBonusLabel; }
    engine::Label* getTimeLabel() const { return mpTimeLabel; }
    engine::extension::ControlButton* getGiveButton() const { return mpGiveButton; }
    engine::extension::ControlButton* getPassButton() const { return mpPassButton; }
    // The stamp, once the clear effect has started.
    engine::Label* getClearLabel() const { return mpClearLabel; }

protected:
    void onShown() override;
    void onDismissed() override;

private:
    engine::Node* mpCharacterNode = nullptr;
    engine::Label* mpNameLabel = nullptr;
    engine::Label* mpMessageLabel = nullptr;
    engine::ui::Scale9Sprite* mpItemFrame = nullptr;
    engine::Sprite* mpItemIcon = nullptr;
    engine::Label* mpItemNameLabel = nullptr;
    engine::Label* mpItemCountLabel = nullptr;
    engine::Label* mpItemStockLabel = nullptr;
    engine::Label* mpExpLabel = nullptr;
    engine::Node* mpSpecialOrderNode = nullptr;
    engine::Label* mpSpecialBonusLabel = nullptr;
    engine::Label* mpTimeLabel = nullptr;
    engine::extension::ControlButton* mpGiveButton = nullptr;
    engine::extension::ControlButton* mpPassButton = nullptr;
    CCharacter* mpCharacter = nullptr;
    engine::Label* mpClearLabel = nullptr;
};

// A villager's request. Give and pass run the opener's callbacks and leave the closing to it; a time-limited
// order counts down every second and the window closes itself when the time is up. After the clear effect the
// player can no longer close it.
class COrderWindow : public CModalWindow<COrderWindowLayer>
{
public:
    static COrderWindow* create();
    bool init() override;
    void update(float dt) override;

    void setup(unsigned orderId);
    void setGiveCallback(std::function<void()> callback) { mGiveCallback = std::move(callback); }
    void setPassCallback(std::function<void()> callback) { mPassCallback = std::move(callback); }

    void onGive();
    void onPass();
    // Nothing once cleared.
    void close() override;
    // Closes the window and runs `done` when it has scaled out, just before it goes.
    void dismiss(std::function<void()> done);
    // Closes the window with nothing to run after.
    void dismiss() override { dismiss(nullptr); }
    void showClearEffect(std::function<void()> done);
    engine::Vec2 getWindowCenterPoint() const;

    unsigned getOrderId() const { return mOrderId; }
    bool isCleared() const { return mCleared; }

private:
    friend class COrderWindowLayer;

    // Runs the dismissed callback once (from the layer's closing call).
    void runDismissedCallback();

    std::function<void()> mGiveCallback;
    std::function<void()> mPassCallback;
    std::function<void()> mDismissedCallback;
    unsigned mOrderId = 0;
    bool mCleared = false;
};
