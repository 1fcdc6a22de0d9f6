#pragma once

#include "engine/math/Mat4.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Node.h"

namespace engine
{

class Scene;

// The bit a node's camera mask is tested against during a camera's pass.
enum class CameraFlag : unsigned short
{
    DEFAULT = 1,
    USER1 = 1 << 1,
    USER2 = 1 << 2,
    USER3 = 1 << 3,
    USER4 = 1 << 4,
    USER5 = 1 << 5,
    USER6 = 1 << 6,
    USER7 = 1 << 7,
    USER8 = 1 << 8,
};

// Supplies the projection and view matrices of one render pass of its scene. Every scene makes one default
// camera that follows the Director's projection; a camera takes part in its scene's passes while it runs.
class Camera : public Node
{
public:
    static Camera* create();

    // The camera whose pass is in progress; null outside a scene's render.
    static Camera* getVisitingCamera() { return s_visitingCamera; }

    ~Camera() override;

    // Sets the matrices for the Director's projection and window size; other projections change nothing.
    bool initDefault();

    using Node::setPosition3D;
    void setPosition3D(const Vec3& position) override;
    virtual void lookAt(const Vec3& target, const Vec3& up);

    const Mat4& getProjectionMatrix() const { return _projection; }
    const Mat4& getViewMatrix() const;
    const Mat4& getViewProjectionMatrix() const;

    CameraFlag getCameraFlag() const { return static_cast<CameraFlag>(_cameraFlag); }
    void setCameraFlag(CameraFlag flag) { _cameraFlag = static_cast<unsigned short>(flag); }

    float getFOV() const { return _fieldOfView; }
    float getAspectRatio() const { return _aspectRatio; }
    float getZoomX() const { return _zoom[0]; }
    float getZoomY() const { return _zoom[1]; }
    float getNearPlane() const { return _nearPlane; }
    float getFarPlane() const { return _farPlane; }

    void onEnter() override;
    void onExit() override;

    Scene* getOwnerScene() const { return _scene; }
    void setScene(Scene* scene);

protected:
    friend class Scene;

    Camera();

    Scene* _scene = nullptr; // not retained
    Mat4 _projection;
    mutable Mat4 _view;
    mutable Mat4 _viewInv;
    mutable Mat4 _viewProjection;
    float _fieldOfView = 0.0f;
    float _zoom[2] = {0.0f, 0.0f};
    float _aspectRatio = 0.0f;
    float _nearPlane = 0.0f;
    float _farPlane = 0.0f;
    mutable bool _viewProjectionDirty = true;
    unsigned short _cameraFlag = static_cast<unsigned short>(CameraFlag::DEFAULT);

    static Camera* s_visitingCamera;
};

} // namespace engine
