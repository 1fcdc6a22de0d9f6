#pragma once

#include "engine/scene/Node.h"

#include <string>
#include <vector>

namespace engine
{

class Camera;
class EventCustom;
class EventListenerCustom;
class Renderer;

// The root of one screen. It renders itself once per camera running inside it; in practice that is one pass
// with its default camera, which it rebuilds whenever the Director's projection changes.
class Scene : public Node
{
public:
    static Scene* create();

    ~Scene() override;

    std::string getDescription() const override;
    bool init() override;

    // One pass per running camera, the default camera's last.
    virtual void render(Renderer* renderer);

    void onProjectionChanged(EventCustom* event);

    const std::vector<Camera*>& getCameras() const { return _cameras; }
    Camera* getDefaultCamera() const { return _defaultCamera; }

    // Transition scenes drive the life cycle of the scenes they join; the Director then leaves it to them.
    virtual bool isTransitionScene() const { return false; }

protected:
    friend class Camera;

    Scene();

    void renderPass(Renderer* renderer, Camera* camera, const Mat4& transform);

    std::vector<Camera*> _cameras; // not retained: cameras add and remove themselves as they enter and exit
    Camera* _defaultCamera = nullptr; // a child, and retained
    EventListenerCustom* _projectionListener = nullptr;
};

} // namespace engine
