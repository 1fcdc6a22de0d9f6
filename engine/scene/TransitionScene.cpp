/*
 * Runs as a scene of its own that retains an incoming and an outgoing scene and draws both during
 * the effect. initWithDuration takes the running scene as the outgoing one. An effect ends by
 * calling finish, which schedules setNewScene to hand the incoming scene to the director.
 */
#include "engine/scene/TransitionScene.h"

#include "engine/core/Timer.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"

namespace engine
{

TransitionScene::~TransitionScene()
{
    if (_inScene != nullptr)
    {
        _inScene->release();
    }
    if (_outScene != nullptr)
    {
        _outScene->release();
    }
}

bool TransitionScene::initWithDuration(float duration, Scene* scene)
{
    if (scene == nullptr || !Scene::init())
    {
        return false;
    }
    _duration = duration;

    // Retained before the old reference is released, so passing the same scene again cannot
    // destroy it in between.
    scene->retain();
    if (_inScene != nullptr)
    {
        _inScene->release();
    }
    _inScene = scene;

    Scene* out = Director::getInstance()->getRunningScene();
    if (out == nullptr)
    {
        // With no scene running, an empty one stands in, so the other methods can use _outScene
        // without null checks.
        out = Scene::create();
        if (out == nullptr)
        {
            return false;
        }
    }
    out->retain();
    if (_outScene != nullptr)
    {
        _outScene->release();
    }
    _outScene = out;

    sceneOrder();
    return true;
}

void TransitionScene::sceneOrder()
{
    _isInSceneOnTop = true;
}

void TransitionScene::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Scene::draw(renderer, transform, flags);
    // The scene visited second is drawn over the first.
    if (_isInSceneOnTop)
    {
        _outScene->visit(renderer, transform, flags);
        _inScene->visit(renderer, transform, flags);
    }
    else
    {
        _inScene->visit(renderer, transform, flags);
        _outScene->visit(renderer, transform, flags);
    }
}

void TransitionScene::onEnter()
{
    Scene::onEnter();
    // No input reaches either scene while the effect plays.
    Director::getInstance()->getEventDispatcher()->setEnabled(false);
    _outScene->onExitTransitionDidStart();
    _inScene->onEnter();
}

void TransitionScene::onExit()
{
    Scene::onExit();
    Director::getInstance()->getEventDispatcher()->setEnabled(true);
    // Completes the pairs begun in onEnter: the outgoing scene had its exit start there, the
    // incoming one its enter.
    _outScene->onExit();
    _inScene->onEnterTransitionDidFinish();
}

void TransitionScene::cleanup()
{
    Scene::cleanup();
    if (_isSendCleanupToScene)
    {
        _outScene->cleanup();
    }
}

void TransitionScene::hideOutShowIn()
{
    _inScene->setVisible(true);
    _outScene->setVisible(false);
}

void TransitionScene::finish()
{
    _inScene->setVisible(true);
    _inScene->setPosition(0, 0);
    _inScene->setScale(1.0f);
    _inScene->setRotation(0.0f);
    _inScene->setAdditionalTransform(nullptr);

    _outScene->setVisible(false);
    _outScene->setPosition(0, 0);
    _outScene->setScale(1.0f);
    _outScene->setRotation(0.0f);
    _outScene->setAdditionalTransform(nullptr);

    // Not from inside the action that called us: at the next scheduler tick.
    schedule(schedule_selector(TransitionScene::setNewScene), 0.0f);
}

void TransitionScene::setNewScene(float /*dt*/)
{
    // An interval of 0 fires every frame, so the first call cancels the schedule and the
    // replacement happens once.
    unschedule(schedule_selector(TransitionScene::setNewScene));
    Director* director = Director::getInstance();
    // Saved before the replacement because cleanup reads it to decide whether the outgoing scene
    // is cleaned up too.
    _isSendCleanupToScene = director->isSendCleanupToScene();
    director->replaceScene(_inScene);
    // Undoes the hiding in finish, so the outgoing scene is visible if shown again.
    _outScene->setVisible(true);
}

} // namespace engine
