#include "engine/scene/Scene.h"

#include "engine/core/EventListenerCustom.h"
#include "engine/core/StringUtils.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Camera.h"

#include <new>

namespace engine
{

Scene::Scene()
{
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));

    _defaultCamera = Camera::create();
    if (_defaultCamera != nullptr)
    {
        addChild(_defaultCamera);
        // Held by the scene too: removeAllChildren takes it out of the tree, and a projection change would
        // then reach a freed camera.
        _defaultCamera->retain();
    }

    // The node's own dispatcher is the Director's, and the node keeps it alive until the destructor has
    // taken the listener out again (even when the Director has been purged meanwhile).
    if (_eventDispatcher != nullptr)
    {
        _projectionListener = _eventDispatcher->addCustomEventListener(
            Director::EVENT_PROJECTION_CHANGED, [this](EventCustom* event) { onProjectionChanged(event); });
        if (_projectionListener != nullptr)
            _projectionListener->retain();
    }
}

Scene::~Scene()
{
    if (_projectionListener != nullptr)
    {
        if (_eventDispatcher != nullptr)
            _eventDispatcher->removeEventListener(_projectionListener);
        _projectionListener->release();
        _projectionListener = nullptr;
    }
    if (_defaultCamera != nullptr)
        _defaultCamera->release();
}

Scene* Scene::create()
{
    auto* scene = new (std::nothrow) Scene();
    if (scene == nullptr)
        return nullptr;
    if (!scene->init())
    {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

bool Scene::init()
{
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

std::string Scene::getDescription() const
{
    return StringUtils::format("<Scene | tag = %d>", _tag);
}

void Scene::onProjectionChanged(EventCustom* /*event*/)
{
    if (_defaultCamera != nullptr)
        _defaultCamera->initDefault();
}

void Scene::render(Renderer* renderer)
{
    // The parent matrix of every pass; a copy, since the visit may recompute the node's own.
    const Mat4 transform = getNodeToParentTransform();

    // The renderer culls by the camera of the pass, so it is told each one too.
    const auto visiting = [renderer](Camera* camera)
    {
        Camera::s_visitingCamera = camera;
        renderer->setVisitingCamera(camera);
    };
    Camera* defaultCamera = nullptr;
    for (size_t i = 0; i < _cameras.size(); ++i)
    {
        Camera* camera = _cameras[i];
        visiting(camera);
        if (camera->getCameraFlag() == CameraFlag::DEFAULT)
        {
            defaultCamera = camera;
            continue;
        }
        renderPass(renderer, camera, transform);
    }

    if (defaultCamera != nullptr)
    {
        visiting(defaultCamera);
        renderPass(renderer, defaultCamera, transform);
    }

    visiting(nullptr);
}

void Scene::renderPass(Renderer* renderer, Camera* camera, const Mat4& transform)
{
    Director* director = Director::getInstance();
    director->pushMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    director->loadMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, camera->getViewProjectionMatrix());
    visit(renderer, transform, 0);
    renderer->render();
    director->popMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
}

} // namespace engine
