#pragma once

#include "engine/controls/Control.h"
#include "engine/scene/Node.h"

#include <string>
#include <vector>

namespace engine
{
class Label;
namespace extension
{
class ControlButton;
}
} // namespace engine

class CMapSceneCallbacks;

// The map scene's buttons along the right screen edge. Each node builds its push buttons in init, sends
// presses to the map scene and slides away (hide) and back (show); the push buttons keep their place inside
// the node.
class CMapButtonBase : public engine::Node
{
public:
    virtual CMapSceneCallbacks* getMapScene() const { return mpMapScene; }
    virtual void setMapScene(CMapSceneCallbacks* scene) { mpMapScene = scene; }

    // When hidden: visible again, sliding back in 0.2 s.
    virtual void show();
    // Out beyond the right edge, invisible.
    virtual void hide();
    // Appends the screen boxes its push buttons take once slid in, whether they stand there now or not.
    void addShownBoxes(std::vector<engine::Rect>& boxes) const;

    static constexpr float kHiddenOffset = 220.0f;
    // How long a button stands in place after sliding in before it takes taps.
    static constexpr float kSettleSeconds = 0.4f;

protected:
    // A push button of two nine-slice images, its top-right corner at (design width - 6, top).
    engine::extension::ControlButton* makeButton(const char* normal, const char* selected, float width,
                                                 float top, engine::extension::Control::Handler handler);
    // A shadowed label (size 30) and an icon inside a push button; the label, or null without text.
    engine::Label* decorate(engine::extension::ControlButton* button, const std::string& text,
                            float labelAnchorX, const char* icon, float iconScale, bool iconCentred);
    // Window height less the banner, the base of the three upper buttons.
    static float upperTop(float gap);
    void setButtonsEnabled(bool enabled);

    CMapSceneCallbacks* mpMapScene = nullptr;
};

class CMissionButton : public CMapButtonBase
{
public:
    static CMissionButton* create();
    bool init() override;
    void show() override;
    void hide() override;
    // The trial's countdown: shown while a trial runs below its norm.
    void updateTime(float dt = 0.0f);
    engine::Label* getTimeLabel() const { return mpTimeLabel; }

private:
    void onPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    engine::Label* mpTimeLabel = nullptr;
};

class CStaminaHealButton : public CMapButtonBase
{
public:
    static CStaminaHealButton* create();
    bool init() override;

private:
    void onPushed(engine::Ref* sender, engine::extension::Control::EventType event);
};

class CListenButton : public CMapButtonBase
{
public:
    static CListenButton* create();
    bool init() override;

private:
    void onPushed(engine::Ref* sender, engine::extension::Control::EventType event);
};

class CMapScaleButton : public CMapButtonBase
{
public:
    static CMapScaleButton* create();
    bool init() override;
    engine::extension::ControlButton* getZoomInButton() const { return mpZoomInButton; }
    engine::extension::ControlButton* getZoomOutButton() const { return mpZoomOutButton; }

private:
    void onZoomIn(engine::Ref* sender, engine::extension::Control::EventType event);
    void onZoomOut(engine::Ref* sender, engine::extension::Control::EventType event);
    engine::extension::ControlButton* mpZoomInButton = nullptr;
    engine::extension::ControlButton* mpZoomOutButton = nullptr;
};
