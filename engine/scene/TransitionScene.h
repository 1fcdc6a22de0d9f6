#pragma once

#include "engine/scene/Scene.h"

namespace engine
{

// A scene the Director runs between two screens: it draws the outgoing and the incoming scene itself while an
// effect plays, drives their enter and exit calls so that each gets one pair, keeps input off meanwhile, and
// at the end asks the Director to install the incoming scene.
class TransitionScene : public Scene
{
public:
    ~TransitionScene() override;

    // Takes the running scene (or a new empty one) as the outgoing scene.
    virtual bool initWithDuration(float duration, Scene* scene);

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    bool isTransitionScene() const override { return true; }

    // Called by the effect when it is over; the scene switch happens at the next scheduler tick.
    void finish();
    void hideOutShowIn();

    Scene* getInScene() const { return _inScene; }
    Scene* getOutScene() const { return _outScene; }
    float getDuration() const { return _duration; }

protected:
    TransitionScene() = default;

    virtual void sceneOrder();
    void setNewScene(float dt);

    Scene* _inScene = nullptr;
    Scene* _outScene = nullptr;
    float _duration = 0.0f;
    bool _isInSceneOnTop = false;
    bool _isSendCleanupToScene = false;
};

} // namespace engine
