/*
 * Covers the screen with a colour layer that fades in from transparent and out again, swapping the
 * two scenes at the midpoint. onEnter adds the layer and runs a sequence on it that calls the
 * inherited hideOutShowIn halfway and finish at the end. onExit stops that sequence and takes the
 * layer out.
 */
#include "engine/scene/TransitionFade.h"

#include <new>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/scene/Layer.h"

namespace engine
{

TransitionFade* TransitionFade::create(float duration, Scene* scene, const Color3B& color)
{
    auto* transition = new (std::nothrow) TransitionFade();
    if (transition == nullptr)
    {
        return nullptr;
    }
    if (!transition->initWithDuration(duration, scene, color))
    {
        delete transition;
        return nullptr;
    }
    transition->autorelease();
    return transition;
}

TransitionFade* TransitionFade::create(float duration, Scene* scene)
{
    return create(duration, scene, Color3B(0, 0, 0));
}

bool TransitionFade::initWithDuration(float duration, Scene* scene, const Color3B& color)
{
    if (!TransitionScene::initWithDuration(duration, scene))
    {
        return false;
    }
    // Alpha starts at 0, so the layer is invisible until FadeIn raises it.
    _color = Color4B(color.r, color.g, color.b, 0);
    return true;
}

bool TransitionFade::initWithDuration(float duration, Scene* scene)
{
    return initWithDuration(duration, scene, Color3B(0, 0, 0));
}

void TransitionFade::onEnter()
{
    TransitionScene::onEnter();

    LayerColor* layer = LayerColor::create(_color);
    if (layer == nullptr)
    {
        // Without the colour layer there is no effect to wait for.
        hideOutShowIn();
        finish();
        return;
    }
    // The incoming scene stays hidden until the midpoint: with a duration of 1.0, the swap comes
    // at 0.5 and finish at 1.0.
    _inScene->setVisible(false);
    addChild(layer, 2, kSceneFade);
    Node* fade = getChildByTag(kSceneFade);
    fade->runAction(
        Sequence::create(FadeIn::create(_duration / 2), CallFunc::create([this] { hideOutShowIn(); }),
                         FadeOut::create(_duration / 2), CallFunc::create([this] { finish(); }), nullptr));
}

void TransitionFade::onExit()
{
    TransitionScene::onExit();
    // A transition cut short leaves its fade sequence behind; it calls back into this scene, so it goes now.
    if (Node* layer = getChildByTag(kSceneFade))
    {
        layer->stopAllActions();
    }
    // The false asks for removal without cleanup, so the actions had to be stopped separately.
    removeChildByTag(kSceneFade, false);
}

} // namespace engine
