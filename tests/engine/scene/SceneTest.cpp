/*
 * Tests scenes and cameras: what a new scene holds, how its default camera maps the window onto
 * clip space in 2D and 3D, and which cameras draw a scene. The fixture supplies _director, whose
 * setProjection() reinitialises the default cameras of live scenes. Matrices are checked by
 * sending window corners through project(), drawing order by a VisitRecorder placed in the scene.
 * The expected numbers rest on a 640 by 960 window.
 */
#include "tests/engine/director/DirectorFixture.h"

#include "engine/math/Vec4.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

#include <vector>

using namespace engine;
using directortest::DirectorFixture;

namespace
{

// Records, per visit, which camera was looking.
class VisitRecorder : public Node
{
public:
    // autorelease() hands the creation reference to the current pool, so the caller must not
    // release the node; adding it to a parent keeps it alive.
    static VisitRecorder* create()
    {
        auto* node = new VisitRecorder();
        node->init();
        node->autorelease();
        return node;
    }

    using Node::visit;
    // Noting the camera before the base visit gives one entry per camera pass, in drawing order.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override
    {
        cameras.push_back(Camera::getVisitingCamera());
        Node::visit(renderer, parentTransform, parentFlags);
    }

    std::vector<Camera*> cameras;
};

// Divides by w to bring a point of the z = 0 plane from clip space to normalised coordinates. w
// must not be zero, so the point may not lie in the eye plane of a perspective camera.
Vec4 project(const Mat4& m, float x, float y)
{
    Vec4 clip;
    m.transformVector(Vec4(x, y, 0.0f, 1.0f), &clip);
    return Vec4(clip.x / clip.w, clip.y / clip.w, clip.z / clip.w, 1.0f);
}

using SceneTest = DirectorFixture;

TEST_F(SceneTest, NewSceneHoldsOnlyItsDefaultCameraAtZeroZ)
{
    Scene* scene = Scene::create();
    ASSERT_EQ(scene->getChildren().size(), 1u);
    Camera* camera = scene->getDefaultCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(scene->getChildren().at(0), camera);
    EXPECT_EQ(camera->getLocalZOrder(), 0);
    EXPECT_EQ(camera->getCameraFlag(), CameraFlag::DEFAULT);
    EXPECT_TRUE(scene->getCameras().empty());

    Node* game = Node::create();
    scene->addChild(game, 0);
    // Both children have z order 0, so the camera stays first only if sorting keeps the order of
    // adding.
    scene->sortAllChildren();
    EXPECT_EQ(scene->getChildren().at(0), camera);
    EXPECT_EQ(scene->getChildren().at(1), game);
}

TEST_F(SceneTest, SceneCoversTheWindowWithAnIdentityMatrix)
{
    Scene* scene = Scene::create();
    EXPECT_EQ(scene->getContentSize(), Size(640, 960));
    EXPECT_EQ(scene->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_TRUE(scene->isIgnoreAnchorPointForPosition());
    // With the anchor ignored for positioning, the centred anchor does not shift the scene by
    // (-320, -480).
    EXPECT_EQ(scene->getNodeToParentTransform(), Mat4::IDENTITY);

    scene->setTag(5);
    EXPECT_EQ(scene->getDescription(), "<Scene | tag = 5>");
}

TEST_F(SceneTest, DefaultCameraIn2DMapsTheWindowOntoClipSpace)
{
    Scene* scene = Scene::create();
    const Mat4& viewProjection = scene->getDefaultCamera()->getViewProjectionMatrix();
    const Vec4 bottomLeft = project(viewProjection, 0.0f, 0.0f);
    const Vec4 topRight = project(viewProjection, 640.0f, 960.0f);
    EXPECT_NEAR(bottomLeft.x, -1.0f, 1e-5f);
    EXPECT_NEAR(bottomLeft.y, -1.0f, 1e-5f);
    EXPECT_NEAR(topRight.x, 1.0f, 1e-5f);
    EXPECT_NEAR(topRight.y, 1.0f, 1e-5f);
    EXPECT_EQ(scene->getDefaultCamera()->getZoomX(), 640.0f);
    // The near plane lies behind the camera, which sits at z = 0 in 2D, so it does not clip
    // content at z = 0.
    EXPECT_EQ(scene->getDefaultCamera()->getNearPlane(), -1024.0f);
}

TEST_F(SceneTest, ASceneThatLostItsChildrenKeepsItsDefaultCameraAlive)
{
    Scene* scene = Scene::create();
    // Clearing the pool below would otherwise free the scene too. After that, the scene's own
    // reference is what keeps the camera alive.
    scene->retain();
    Camera* camera = scene->getDefaultCamera();
    scene->removeAllChildren();
    PoolManager::getInstance()->getCurrentPool()->clear(); // the camera's creation reference goes
    EXPECT_EQ(camera->getParent(), nullptr);
    // Reaches the scene's camera through the projection listener: freed, this would be a use after free.
    _director->setProjection(Director::Projection::_3D);
    _director->setProjection(Director::Projection::_2D);
    EXPECT_EQ(scene->getDefaultCamera(), camera);
    EXPECT_EQ(camera->getZoomY(), 960.0f);
    scene->release();
}

TEST_F(SceneTest, ProjectionChangeReinitialisesEveryLiveScenesCamera)
{
    Scene* running = Scene::create();
    _director->runWithScene(running);
    step();
    step();
    Scene* idle = Scene::create();

    _director->setProjection(Director::Projection::_3D);
    // About 830.02; the far plane lies half a window height beyond that distance, at about
    // 1310.02.
    const float zEye = 960.0f / 1.1566f;
    for (Scene* scene : {running, idle})
    {
        Camera* camera = scene->getDefaultCamera();
        EXPECT_EQ(camera->getFOV(), 60.0f);
        EXPECT_EQ(camera->getNearPlane(), 10.0f);
        EXPECT_NEAR(camera->getFarPlane(), zEye + 480.0f, 1e-3f);
        EXPECT_NEAR(camera->getPosition3D().z, zEye, 1e-3f);
        // Looking straight down the z axis: no rotation.
        const Vec3 rotation = camera->getRotation3D();
        EXPECT_NEAR(rotation.x, 0.0f, 1e-3f);
        EXPECT_NEAR(rotation.y, 0.0f, 1e-3f);
        EXPECT_NEAR(rotation.z, 0.0f, 1e-3f);
        // The screen plane lands on the edges of clip space (1.1566 only approximates the 60 degree view).
        const Vec4 topRight = project(camera->getViewProjectionMatrix(), 640.0f, 960.0f);
        // At distance 830.02 a 60 degree view reaches 830.02 * tan(30) = 479.2 from the centre, so
        // the edge at 480 lands near 1.0016, hence the wider tolerance.
        EXPECT_NEAR(topRight.x, 1.0f, 3e-3f);
        EXPECT_NEAR(topRight.y, 1.0f, 3e-3f);
    }

    _director->setProjection(Director::Projection::_2D);
    EXPECT_EQ(idle->getDefaultCamera()->getPosition3D(), Vec3(0, 0, 0));
    EXPECT_EQ(idle->getDefaultCamera()->getZoomY(), 960.0f);
}

TEST_F(SceneTest, OnlyAnEnteredSceneRendersAndTheDefaultCameraGoesLast)
{
    Scene* scene = Scene::create();
    VisitRecorder* recorder = VisitRecorder::create();
    scene->addChild(recorder);
    Camera* user = Camera::create();
    user->setCameraFlag(CameraFlag::USER1);
    scene->addChild(user);

    scene->render(_director->getRenderer());
    EXPECT_TRUE(recorder->cameras.empty());

    scene->onEnter();
    ASSERT_EQ(scene->getCameras().size(), 2u);
    scene->render(_director->getRenderer());
    // The default camera was added to the scene first, so this order does not come from the order
    // of adding.
    EXPECT_EQ(recorder->cameras, (std::vector<Camera*>{user, scene->getDefaultCamera()}));
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);

    scene->onExit();
    EXPECT_TRUE(scene->getCameras().empty());
    EXPECT_EQ(user->getOwnerScene(), nullptr);
}

TEST_F(SceneTest, ViewMatrixFollowsTheCameraNode)
{
    Camera* camera = Camera::create();
    // Reading the matrix before the move means a cached copy that is not refreshed would fail the
    // check below.
    const Mat4 before = camera->getViewMatrix();
    EXPECT_EQ(before, Mat4::IDENTITY);

    camera->setPosition3D(Vec3(10.0f, 20.0f, 0.0f));
    Mat4 expected;
    Mat4::createTranslation(-10.0f, -20.0f, 0.0f, &expected);
    EXPECT_EQ(camera->getViewMatrix(), expected);

    Mat4 viewProjection;
    Mat4::multiply(camera->getProjectionMatrix(), expected, &viewProjection);
    EXPECT_EQ(camera->getViewProjectionMatrix(), viewProjection);
}

TEST_F(SceneTest, CameraJoinsOnlyTheSceneItRunsIn)
{
    Scene* a = Scene::create();
    Scene* b = Scene::create();
    Camera* camera = Camera::create();
    camera->setScene(a);
    // Setting the same scene again must not list the camera twice.
    camera->setScene(a);
    EXPECT_EQ(a->getCameras().size(), 1u);
    camera->setScene(b);
    EXPECT_TRUE(a->getCameras().empty());
    EXPECT_EQ(b->getCameras(), (std::vector<Camera*>{camera}));
    camera->setScene(nullptr);
    EXPECT_TRUE(b->getCameras().empty());
}

} // namespace
