#pragma once

#include "engine/scene/Node.h"

class CGaugeSprite;

// A gauge showing a ratio from 0 to 1: a back bar, the fill, a white flash over the fill and a frame, all
// centred on the node. The HUD's layouts construct it and call init.
class CProgressBar : public engine::Node
{
public:
    static constexpr float kMinimumFill = 20.0f;

    CProgressBar();
    static CProgressBar* create();
    bool init() override;

    void setWidth(float width);
    void setBackColor(const engine::Color3B& color);
    void setBarColor(const engine::Color3B& color);
    // Clamped to [0, 1].
    void setRatio(float ratio);
    // A white flash over the filled part, fading out over 1 s.
    void flash();

    // The back bar, the fill and the frame follow; the flash keeps its own opacity.
    void setOpacity(GLubyte opacity) override;

    float getWidth() const { return mWidth; }
    float getRatio() const { return mRatio; }
    CGaugeSprite* getFrame() const { return mpFrame; }
    CGaugeSprite* getBar() const { return mpBar; }
    CGaugeSprite* getBack() const { return mpBack; }
    CGaugeSprite* getFlash() const { return mpFlash; }

private:
    void layout();

    CGaugeSprite* mpFrame = nullptr;
    CGaugeSprite* mpBar = nullptr;
    CGaugeSprite* mpBack = nullptr;
    CGaugeSprite* mpFlash = nullptr;
    float mWidth = 0.0f;
    float mRatio = 0.0f;
};
