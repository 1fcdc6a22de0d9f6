#pragma once

#include "game/ui/CLayoutLayer.h"
#include "game/ui/CWindowBase.h"

#include <functional>

class CLevelUpWindow;

namespace engine
{
class Label;
class Layer;
namespace extension
{
class ControlButton;
}
namespace ui
{
class Scale9Sprite;
}
} // namespace engine

// The layout of the level-up window ("CLevelUpWindow"): the panel with its hopping heading, the level text,
// the god points granted, the place of the rectangle ad with its caption, and the close button.
class CLevelUpWindowLayer : public CLayoutLayer<CLevelUpWindowLayer>
{
public:
    // The panel's height share and drop when ads are off (no ad area).
    static constexpr float kCompactHeightRatio = 0.42f;
    static constexpr float kCompactDrop = 200.0f;

    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    void onNodeLoaded(engine::Node* node, layoutreader::NodeLoader* loader) override;
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target,
                                                                const char* name) override;

    virtual CLevelUpWindow* getWindow() const { return mpWindow; }
    virtual void setWindow(CLevelUpWindow* window) { mpWindow = window; }

    // Scales the panel in over 0.1 s, then tells the window it is shown.
    void show();
    // Scales the panel out over 0.1 s while the close button slides away, then tells the window.
    void dismiss();
    // Slides the close button in from the left edge over 0.1 s.
    void showButton();
    // The world position of the rectangle ad's anchor.
    engine::Vec2 getAdPoint() const;

    void onCloseButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);

    bool isShown() const { return mShown; }
    engine::Layer* getWindowLayer() const { return mpWindowLayer; }
    engine::ui::Scale9Sprite* getBackground() const { return mpBackground; }
    engine::Label* getLevelUpLabel() const { return mpLevelUpLabel; }
    engine::Label* getTitleLabel() const { return mpTitleLabel; }
    engine::Label* getCMLabel() const { return mpCMLabel; }
    engine::Node* getGpNode() const { return mpGpNode; }
    engine::Node* getAdNode() const { return mpAdNode; }
    engine::extension::ControlButton* getCloseButton() const { return mpCloseButton; }

private:
    CLevelUpWindow* mpWindow = nullptr;
    engine::Layer* mpWindowLayer = nullptr;
    engine::ui::Scale9Sprite* mpBackground = nullptr;
    engine::Label* mpLevelUpLabel = nullptr;
    engine::Label* mpTitleLabel = nullptr;
    engine::Label* mpCMLabel = nullptr;
    engine::Node* mpGpNode = nullptr;
    engine::Node* mpAdNode = nullptr;
    engine::extension::ControlButton* mpCloseButton = nullptr;
    bool mShown = false;
    bool mOpening = false;
};

// The window that follows the level-up effect: the new level, the god points it grants and, with ads on, a
// rectangle ad. A tap outside the panel (or the close button) closes it once it is fully shown; the close
// callback then runs, tutorial talk 4 follows on the first close of a save, and the window goes.
class CLevelUpWindow : public CWindowBase
{
public:
    static CLevelUpWindow* create();
    bool init() override;

    void setLevel(unsigned level);
    void show();
    void close();

    void setCloseCallback(std::function<void()> callback) { mCloseCallback = std::move(callback); }
    CLevelUpWindowLayer* getLayout() const { return mpLayout; }

    // The heading of a level.
    static std::string titleOf(unsigned level);

private:
    friend class CLevelUpWindowLayer;

    void onShown();
    void onClosed();

    CLevelUpWindowLayer* mpLayout = nullptr;
    std::function<void()> mCloseCallback;
};
