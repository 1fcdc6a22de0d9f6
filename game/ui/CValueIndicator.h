#pragma once

#include "engine/math/Color.h"
#include "engine/scene/Node.h"

namespace engine
{
class Label;
class Sprite;
} // namespace engine

// An icon and a number, for an amount of stamina, feathers or god points. Placed at a point, the icon's left
// edge and both parts' vertical centre lie on it; the number starts 50 points to the right.
class CValueIndicator : public engine::Node
{
public:
    static constexpr float kLabelX = 50.0f;

    bool init() override;

    // The number in the class's format.
    virtual void setValue(int value) = 0;

    void setIcon(const char* frameName);
    void setValueColor(const engine::Color3B& color);
    // The x of the number's right end, in the indicator's own space.
    float getRightEdge() const;

    engine::Sprite* getIcon() const { return mpIcon; }
    engine::Label* getValueLabel() const { return mpValueLabel; }

protected:
    // Writes the value with a printf format holding one %d.
    void setValueText(const char* format, int value);

    engine::Sprite* mpIcon = nullptr;
    engine::Label* mpValueLabel = nullptr;
};

class CStaminaIndicator : public CValueIndicator
{
public:
    static CStaminaIndicator* create();
    void setValue(int value) override;
};

class CWingIndicator : public CValueIndicator
{
public:
    static CWingIndicator* create();
    void setValue(int value) override;
};

class CGodPointIndicator : public CValueIndicator
{
public:
    static CGodPointIndicator* create();
    void setValue(int value) override;
};
