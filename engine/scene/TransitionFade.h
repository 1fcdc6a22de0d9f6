#pragma once

#include "engine/math/Color.h"
#include "engine/scene/TransitionScene.h"

namespace engine
{

// The screen fades to a solid colour over half the duration, the scenes swap beneath it, and it fades back.
class TransitionFade : public TransitionScene
{
public:
    static constexpr int kSceneFade = static_cast<int>(0xFADEFADE);

    static TransitionFade* create(float duration, Scene* scene, const Color3B& color);
    // Fades through black.
    static TransitionFade* create(float duration, Scene* scene);

    bool initWithDuration(float duration, Scene* scene, const Color3B& color);
    bool initWithDuration(float duration, Scene* scene) override;

    void onEnter() override;
    void onExit() override;

protected:
    TransitionFade() = default;

    Color4B _color;
};

} // namespace engine
