#pragma once

#include "game/data/CComboData.h"
#include "game/ui/CModalWindow.h"

#include <functional>
#include <vector>

class CNewComboWindow;

namespace engine
{
class Label;
}

// The announcement's layout ("CNewComboWindow"): the hopping headline, the festival's name, the three offered
// items (under mpItemNode, slots tagged 0 to 2, each picture tagged 2), the share button and the "OK" button.
class CNewComboWindowLayer : public CModalWindowLayer<CNewComboWindowLayer, CNewComboWindow>
{
public:
    static constexpr int kPictureTag = 2;

    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target,
                                                                const char* name) override;
    void onNodeLoaded(engine::Node* node, layoutreader::NodeLoader* loader) override;

    void setup(const CComboData& combo, const std::vector<unsigned>& itemIds);
    // The frame scales in; the OK button stands in place from the start.
    void show();
    // The frame scales out, the OK button with it, then the window's close callback runs and the window goes.
    void dismiss();

    void onShareButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);

    engine::Node* getItemNode() const { return mpItemNode; }
    engine::Label* getNewComboLabel() const { return mpNewComboLabel; }
    engine::Label* getComboNameLabel() const { return mpComboNameLabel; }

protected:
    void onDismissed() override;

private:
    engine::Node* mpItemNode = nullptr;
    engine::Label* mpNewComboLabel = nullptr;
    engine::Label* mpComboNameLabel = nullptr;
};

// Announces a festival held for the first time, with its three offered items and a share of the news; its
// close callback (the shrine's festival start) runs once the window has scaled out.
class CNewComboWindow : public CModalWindow<CNewComboWindowLayer>
{
public:
    static CNewComboWindow* create();
    bool init() override;

    void setup(const CComboData& combo, const std::vector<unsigned>& itemIds);
    void setCloseCallback(std::function<void()> callback) { mCloseCallback = std::move(callback); }
    // A screenshot with the festival's news, through the share sheet; the window stays open.
    void onShareButtonPushed();
    // The layer's end of the scale-out.
    void runCloseCallback();

    const CComboData& getCombo() const { return mCombo; }
    const std::vector<unsigned>& getItemIds() const { return mItemIds; }

private:
    std::function<void()> mCloseCallback;
    CComboData mCombo;
    std::vector<unsigned> mItemIds;
};
