/*
 * Turns a node's place in the scene into view and projection matrices. initDefault picks the
 * projection from the director's mode and places the camera; the view is the inverse of the node's
 * world transform, worked out when asked for. getViewProjectionMatrix multiplies again only when
 * one of the two has been marked as changed. Entering a scene puts the camera on that scene's
 * list, and leaving takes it off.
 */
#include "engine/scene/Camera.h"

#include "engine/director/Director.h"
#include "engine/math/Vec4.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace engine
{

Camera* Camera::s_visitingCamera = nullptr;

Camera::Camera() = default;

Camera::~Camera() = default;

Camera* Camera::create()
{
    auto* camera = new (std::nothrow) Camera();
    if (camera == nullptr)
        return nullptr;
    camera->initDefault();
    camera->autorelease();
    return camera;
}

bool Camera::initDefault()
{
    Director* director = Director::getInstance();
    const Size& size = director->getWinSize();
    const float width = size.width;
    const float height = size.height;

    switch (director->getProjection())
    {
    case Director::Projection::_2D:
        _zoom[0] = width;
        _zoom[1] = height;
        _nearPlane = -1024.0f;
        _farPlane = 1024.0f;
        Mat4::createOrthographicOffCenter(0.0f, width, 0.0f, height, _nearPlane, _farPlane, &_projection);
        // getViewMatrix notices a moved node but not a new projection, so the flag is set by hand
        // here.
        _viewProjectionDirty = true;
        setPosition3D(Vec3(0.0f, 0.0f, 0.0f));
        setRotation3D(Vec3(0.0f, 0.0f, 0.0f));
        break;
    case Director::Projection::_3D:
    {
        const float zEye = director->getZEye();
        _fieldOfView = 60.0f;
        _aspectRatio = width / height;
        _nearPlane = 10.0f;
        // A zEye of 520 and a height of 600 put the far plane at 820, which is 300 beyond the z =
        // 0 plane the camera faces.
        _farPlane = zEye + height / 2.0f;
        Mat4::createPerspective(_fieldOfView, _aspectRatio, _nearPlane, _farPlane, &_projection);
        _viewProjectionDirty = true;
        setPosition3D(Vec3(width / 2.0f, height / 2.0f, zEye));
        // lookAt reads the position, so it has to follow setPosition3D.
        lookAt(Vec3(width / 2.0f, height / 2.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f));
        break;
    }
    default:
        break;
    }
    return true;
}

void Camera::setPosition3D(const Vec3& position)
{
    Node::setPosition3D(position);
    // Marked even when the position did not change: the view must follow a re-initialisation.
    _transformUpdated = true;
    _transformDirty = true;
    _inverseDirty = true;
}

// Builds right-handed axes with z pointing from the target back to the camera: for up (0,1,0) and
// z (0,0,1), x is (1,0,0). The target must differ from the position, and up must not run along the
// line of sight, or a cross product has no length.
void Camera::lookAt(const Vec3& target, const Vec3& up)
{
    Vec3 upAxis = up;
    upAxis.normalize();
    Vec3 zAxis;
    Vec3::subtract(getPosition3D(), target, &zAxis);
    zAxis.normalize();
    Vec3 xAxis;
    Vec3::cross(upAxis, zAxis, &xAxis);
    xAxis.normalize();
    Vec3 yAxis;
    Vec3::cross(zAxis, xAxis, &yAxis);
    yAxis.normalize();

    Mat4 rotation;
    rotation.m[0] = xAxis.x;
    rotation.m[1] = xAxis.y;
    rotation.m[2] = xAxis.z;
    rotation.m[3] = 0.0f;
    rotation.m[4] = yAxis.x;
    rotation.m[5] = yAxis.y;
    rotation.m[6] = yAxis.z;
    rotation.m[7] = 0.0f;
    rotation.m[8] = zAxis.x;
    rotation.m[9] = zAxis.y;
    rotation.m[10] = zAxis.z;
    rotation.m[11] = 0.0f;

    Quaternion quat;
    rotation.getRotation(&quat);

    const float qx = quat.x;
    const float qy = quat.y;
    const float qz = quat.z;
    const float qw = quat.w;
    const float rotationX = std::atan2(2.0f * (qw * qx + qy * qz), 1.0f - 2.0f * (qx * qx + qy * qy));
    // Rounding can carry the value just past 1, where asin returns NaN.
    const float rotationY = std::asin(std::clamp(2.0f * (qw * qy - qz * qx), -1.0f, 1.0f));
    const float rotationZ = -std::atan2(2.0f * (qw * qz + qx * qy), 1.0f - 2.0f * (qy * qy + qz * qz));

    constexpr float degreesPerRadian = 57.29578f;
    setRotation3D(
        Vec3(rotationX * degreesPerRadian, rotationY * degreesPerRadian, rotationZ * degreesPerRadian));
}

const Mat4& Camera::getViewMatrix() const
{
    Mat4 viewInv = getNodeToWorldTransform();
    // Comparing the whole world matrix catches a moved parent as well as the camera's own moves,
    // and saves the inversion while nothing moves.
    if (std::memcmp(viewInv.m, _viewInv.m, sizeof(viewInv.m)) != 0)
    {
        _viewInv = viewInv;
        _view = viewInv.getInversed();
        _viewProjectionDirty = true;
    }
    return _view;
}

const Mat4& Camera::getViewProjectionMatrix() const
{
    // Called for its side effect: it refreshes _view and may set the flag tested next.
    getViewMatrix();
    if (_viewProjectionDirty)
    {
        _viewProjectionDirty = false;
        Mat4::multiply(_projection, _view, &_viewProjection);
    }
    return _viewProjection;
}

void Camera::onEnter()
{
    if (_scene == nullptr)
    {
        if (Scene* scene = getScene())
            setScene(scene);
    }
    Node::onEnter();
}

void Camera::onExit()
{
    setScene(nullptr);
    Node::onExit();
}

void Camera::setScene(Scene* scene)
{
    if (_scene == scene)
        return;

    // Leaves the old list before joining the new one, so the camera is on one list at a time; with
    // a null scene it ends on none.
    if (_scene != nullptr)
    {
        auto& cameras = _scene->_cameras;
        auto it = std::find(cameras.begin(), cameras.end(), this);
        if (it != cameras.end())
            cameras.erase(it);
        _scene = nullptr;
    }
    if (scene != nullptr)
    {
        _scene = scene;
        auto& cameras = scene->_cameras;
        if (std::find(cameras.begin(), cameras.end(), this) == cameras.end())
            cameras.push_back(this);
    }
}

} // namespace engine
