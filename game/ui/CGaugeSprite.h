#pragma once

#include "engine/scene/Node.h"

namespace engine
{
class Sprite;
}

// A horizontal bar drawn from one image: a left cap, a middle stretched to the width, and a right cap.
// Callers set the width and the alignment, then call update.
class CGaugeSprite : public engine::Node
{
public:
    // The node's origin at the bar's left end, middle or right end.
    static constexpr int kAlignLeft = 0;
    static constexpr int kAlignCenter = 1;
    static constexpr int kAlignRight = 2;

    static CGaugeSprite* create();

    // Cuts the frame into the caps (cap points wide each) and the middle.
    void setup(const char* frameName, float capWidth);
    // Places the three parts for the width and alignment.
    void update();
    using engine::Node::update;

    void setOpacity(GLubyte opacity) override;
    void setColor(const engine::Color3B& color) override;

    // The whole bar, from the left cap's left edge to the right cap's right edge.
    float mGaugeWidth = 0.0f;
    int mAlignment = kAlignCenter;

    float getCapWidth() const { return mCapWidth; }
    // The middle's stretched width: max(0, gauge width - 2 x cap).
    float getMiddleWidth() const;
    engine::Sprite* getLeftCap() const { return mpLeft; }
    engine::Sprite* getMiddle() const { return mpMiddle; }
    engine::Sprite* getRightCap() const { return mpRight; }

private:
    engine::Sprite* mpLeft = nullptr;
    engine::Sprite* mpMiddle = nullptr;
    engine::Sprite* mpRight = nullptr;
    float mCapWidth = 0.0f;
};
