/*
 * Checks the matrices a node builds from its position, scale, rotation, skew and anchor, the
 * conversions between node and world space, and the visit that carries matrices down the tree to
 * the draw calls. Points are sent through a matrix and compared with positions worked out by hand,
 * within a small tolerance. Translation sits in elements 12, 13 and 14 of a matrix. The visit
 * tests read back the draw order, the transform and the flags that each Probe recorded, and
 * several visit twice because a node keeps its matrices from one frame to the next.
 */
#include <cmath>

#include "NodeProbe.h"
#include "engine/director/Director.h"

namespace
{

using engine::Mat4;
using engine::Node;
using engine::Rect;
using engine::Size;
using engine::Vec2;
using engine::Vec3;
using nodetest::Log;
using nodetest::NodeTest;
using nodetest::Probe;

// The image of a node-space point in the parent's space.
Vec2 inParent(Node* node, const Vec2& point)
{
    // The last component is 1 so that the translation applies to the point; with 0 it would be
    // treated as a direction.
    engine::Vec4 in(point.x, point.y, 0, 1);
    engine::Vec4 out;
    node->getNodeToParentTransform().transformVector(in, &out);
    return Vec2(out.x, out.y);
}

// The argument is evaluated once, into v_, and the do/while makes the macro a single statement
// that works in an unbraced if.
#define EXPECT_VEC2_NEAR(actual, ex, ey)                                                                     \
    do                                                                                                       \
    {                                                                                                        \
        const Vec2 v_ = (actual);                                                                            \
        EXPECT_NEAR(v_.x, (ex), 1e-3f);                                                                      \
        EXPECT_NEAR(v_.y, (ey), 1e-3f);                                                                      \
    } while (0)

using NodeTransform = NodeTest;

TEST_F(NodeTransform, ScaledNodeAroundItsCentreHasTheExpectedBoundingBox)
{
    Node* node = Node::create();
    node->setContentSize(Size(100, 100));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setPosition(Vec2(50, 50));
    node->setScale(2);
    // The anchor, at (50, 50) in the node, lies on the position. Scaled by 2, the left edge is at
    // 50 - 50 * 2 = -50 and the width is 100 * 2 = 200.
    const Rect box = node->getBoundingBox();
    EXPECT_FLOAT_EQ(box.origin.x, -50);
    EXPECT_FLOAT_EQ(box.origin.y, -50);
    EXPECT_FLOAT_EQ(box.size.width, 200);
    EXPECT_FLOAT_EQ(box.size.height, 200);
}

TEST_F(NodeTransform, IgnoredAnchorPutsTheLowerLeftCornerAtThePositionButStillTurnsAboutTheAnchor)
{
    Node* node = Node::create();
    node->setContentSize(Size(40, 20));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    // Without this flag the anchor would sit on the position, and the corner would land at (10 -
    // 20, 10 - 10) = (-10, 0).
    node->ignoreAnchorPointForPosition(true);
    node->setPosition(Vec2(10, 10));
    EXPECT_VEC2_NEAR(inParent(node, Vec2(0, 0)), 10, 10);

    // Turned half a circle about its centre (30, 20) in the parent.
    node->setRotation(180);
    EXPECT_VEC2_NEAR(inParent(node, Vec2(20, 10)), 30, 20);
    // The half turn maps the corner (10, 10) to the opposite side of the centre: (2 * 30 - 10, 2 *
    // 20 - 10) = (50, 30).
    EXPECT_VEC2_NEAR(inParent(node, Vec2(0, 0)), 50, 30);
}

TEST_F(NodeTransform, RotationTurnsClockwiseAndRotationSkewTurnsOneAxis)
{
    Node* node = Node::create();
    node->setRotation(90);
    // With y pointing up, a clockwise quarter turn takes the x axis to (0, -1) and the y axis to
    // (1, 0).
    EXPECT_VEC2_NEAR(inParent(node, Vec2(1, 0)), 0, -1);
    EXPECT_VEC2_NEAR(inParent(node, Vec2(0, 1)), 1, 0);

    Node* tilted = Node::create();
    tilted->setRotationSkewX(30);
    tilted->setRotationSkewY(0);
    EXPECT_VEC2_NEAR(inParent(tilted, Vec2(1, 0)), 1, 0);
    // Only the y axis is turned: the factor converts 30 degrees to radians, giving about (0.5,
    // 0.866). The x axis stays where it was.
    EXPECT_VEC2_NEAR(inParent(tilted, Vec2(0, 1)), std::sin(30 * 0.017453292f), std::cos(30 * 0.017453292f));
    // When the two angles differ, getRotation reports the X one.
    EXPECT_FLOAT_EQ(tilted->getRotation(), 30);
    EXPECT_FLOAT_EQ(tilted->getRotationSkewY(), 0);
}

TEST_F(NodeTransform, SkewKeepsTheAnchorInPlace)
{
    Node* node = Node::create();
    node->setContentSize(Size(10, 10));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setPosition(Vec2(100, 100));
    node->setSkewX(45);
    // The point (5, 5) is the anchor, so the skew has to leave it exactly on the position.
    EXPECT_VEC2_NEAR(inParent(node, Vec2(5, 5)), 100, 100);
    // One unit up shifts one unit right under 45 degrees of skew.
    EXPECT_VEC2_NEAR(inParent(node, Vec2(5, 6)), 101, 101);
}

TEST_F(NodeTransform, SettersMarkDirtyOnlyWhenTheValueChanges)
{
    Probe* node = Probe::make("n");
    node->setPosition(Vec2(3, 4));
    // The first setPosition has marked the node, so the flags are cleared to see what the repeated
    // call does on its own.
    node->clearFlags();
    node->setPosition(Vec2(3, 4));
    EXPECT_FALSE(node->transformUpdated());
    node->setPositionX(5);
    EXPECT_TRUE(node->transformUpdated());
    EXPECT_TRUE(node->transformDirty());
    EXPECT_TRUE(node->inverseDirty());

    node->clearFlags();
    // Hiding needs no new matrix, but showing does: changes above the node may have been missed
    // while it was hidden, so it marks itself again.
    node->setVisible(false);
    EXPECT_FALSE(node->transformUpdated());
    node->setVisible(true);
    EXPECT_TRUE(node->transformUpdated());
}

TEST_F(NodeTransform, PositionZAlsoSetsTheGlobalZOrder)
{
    Node* node = Node::create();
    node->setPosition3D(Vec3(1, 2, 3));
    // The single z of 3 is stored both as depth and as global z order, so moving a node in depth
    // changes both.
    EXPECT_FLOAT_EQ(node->getGlobalZOrder(), 3);
    EXPECT_FLOAT_EQ(node->getPositionZ(), 3);
    EXPECT_FLOAT_EQ(node->getPositionX(), 1);
}

TEST_F(NodeTransform, InstalledMatrixStaysUntilASetterAndTheInverseIsNotRefreshedByIt)
{
    Node* node = Node::create();
    node->setPosition(Vec2(10, 0));
    (void)node->getNodeToParentTransform();
    // The inverse is computed and kept here, which lets the test see below that installing a
    // matrix leaves it alone.
    const Mat4 before = node->getParentToNodeTransform();
    EXPECT_FLOAT_EQ(before.m[12], -10);

    Mat4 installed;
    Mat4::createTranslation(0, 7, 0, &installed);
    node->setNodeToParentTransform(installed);
    EXPECT_EQ(node->getNodeToParentTransform(), installed);
    // The inverse still undoes the old move of 10 along x, although the installed matrix moves by
    // 7 along y. Until a setter runs, the two do not belong together.
    EXPECT_EQ(node->getParentToNodeTransform(), before);

    // Any changed property rebuilds the matrix from the node's own values: x is 10 from before the
    // installation, y is the new 1, and the installed 7 is lost.
    node->setPositionY(1);
    EXPECT_FLOAT_EQ(node->getNodeToParentTransform().m[12], 10);
    EXPECT_FLOAT_EQ(node->getNodeToParentTransform().m[13], 1);
}

TEST_F(NodeTransform, WorldConversionsRoundTripThroughATransformedChain)
{
    Node* root = Node::create();
    Node* middle = Node::create();
    Node* leaf = Node::create();
    root->addChild(middle);
    middle->addChild(leaf);
    // The chain mixes turn, anchor, uneven scale and skew, so multiplying the matrices in the
    // wrong order would give different points.
    root->setPosition(Vec2(30, -20));
    root->setScale(1.5f);
    middle->setRotation(33);
    middle->setContentSize(Size(10, 10));
    middle->setAnchorPoint(Vec2(0.3f, 0.7f));
    leaf->setScale(0.5f, 2.0f);
    leaf->setPosition(Vec2(4, 9));
    leaf->setSkewY(10);

    for (const Vec2& point : {Vec2(0, 0), Vec2(12.5f, -3), Vec2(-100, 250)})
    {
        const Vec2 world = leaf->convertToWorldSpace(point);
        const Vec2 back = leaf->convertToNodeSpace(world);
        // The tolerance is wider than elsewhere because the points reach 250 and float error
        // builds up over three nodes and an inverse.
        EXPECT_NEAR(back.x, point.x, 1e-2f);
        EXPECT_NEAR(back.y, point.y, 1e-2f);

        const engine::AffineTransform affine = leaf->getNodeToWorldAffineTransform();
        const Vec2 viaAffine = engine::PointApplyAffineTransform(point, affine);
        EXPECT_NEAR(viaAffine.x, world.x, 1e-2f);
        EXPECT_NEAR(viaAffine.y, world.y, 1e-2f);
    }
    // The origin here is relative to the anchor, which is (0.3 * 10, 0.7 * 10) = (3, 7) in the
    // node's own points.
    const Vec2 anchorWorld = middle->convertToWorldSpaceAR(Vec2(0, 0));
    const Vec2 viaPoints = middle->convertToWorldSpace(middle->getAnchorPointInPoints());
    EXPECT_NEAR(anchorWorld.x, viaPoints.x, 1e-4f);
    EXPECT_NEAR(anchorWorld.y, viaPoints.y, 1e-4f);
}

class NodeVisit : public NodeTest
{
protected:
    // The starting flags are 0, so a dirty flag seen in a draw call comes from the nodes
    // themselves and not from the caller.
    void visit(Node* root) { root->visit(nullptr, Mat4::IDENTITY, 0); }
};

TEST_F(NodeVisit, NegativeChildrenDrawBeforeTheParentAndTheRestAfter)
{
    Probe* parent = Probe::make("p", &log);
    // The children are added out of draw order, so the visit has to sort them first. A z of 0
    // already counts as in front of the parent.
    parent->addChild(Probe::make("zero", &log), 0);
    parent->addChild(Probe::make("minus", &log), -1);
    parent->addChild(Probe::make("plus", &log), 1);
    visit(parent);
    EXPECT_EQ(log, (Log{"minus draw", "p draw", "zero draw", "plus draw"}));
}

TEST_F(NodeVisit, HiddenParentHidesItsChildrenAndShowingItRecomputesTheSubtree)
{
    Probe* parent = Probe::make("p", &log);
    Probe* child = Probe::make("c", &log);
    parent->addChild(child);
    // Uses up the dirty state of the new nodes, so that later flags can come only from what
    // happens next.
    visit(parent);
    log.clear();

    parent->setVisible(false);
    // The move is made while the parent is hidden, and no draw sees it; it must still be there
    // when the parent is shown.
    parent->setPosition(Vec2(5, 6));
    visit(parent);
    EXPECT_TRUE(log.empty());

    parent->setVisible(true);
    visit(parent);
    EXPECT_EQ(log, (Log{"p draw", "c draw"}));
    // The child itself did not move. Its flag comes down from the parent, and its transform holds
    // the parent's (5, 6).
    EXPECT_EQ(child->lastDrawFlags & Node::FLAGS_TRANSFORM_DIRTY,
              static_cast<uint32_t>(Node::FLAGS_TRANSFORM_DIRTY));
    EXPECT_FLOAT_EQ(child->lastDrawTransform.m[12], 5);
    EXPECT_FLOAT_EQ(child->lastDrawTransform.m[13], 6);

    // Nothing moved: the next frame recomputes nothing.
    visit(parent);
    EXPECT_EQ(child->lastDrawFlags & Node::FLAGS_TRANSFORM_DIRTY, 0u);
}

TEST_F(NodeVisit, NormalizedPositionCentresTheChildAndFollowsTheParentsSize)
{
    Node* parent = Node::create();
    Probe* child = Probe::make("c");
    parent->addChild(child);
    parent->setContentSize(Size(100, 60));
    // The visit turns this into a position: (0.5 * 100, 0.5 * 60) = (50, 30).
    child->setNormalizedPosition(Vec2(0.5f, 0.5f));
    visit(parent);
    EXPECT_VEC2_NEAR(child->getPosition(), 50, 30);
    EXPECT_FLOAT_EQ(child->lastDrawTransform.m[12], 50);

    parent->setContentSize(Size(200, 10));
    visit(parent);
    // The new size alone is enough to place the child again: (0.5 * 200, 0.5 * 10) = (100, 5).
    EXPECT_VEC2_NEAR(child->getPosition(), 100, 5);

    // A plain position ends the normalized one. If it were still in force, the next visit would
    // move the child to (150, 150).
    child->setPosition(Vec2(1, 1));
    parent->setContentSize(Size(300, 300));
    visit(parent);
    EXPECT_VEC2_NEAR(child->getPosition(), 1, 1);
}

// Whatever the node's kind of transform and its parent's, the visit's modelview is their product.
TEST_F(NodeVisit, ModelViewIsTheParentsTimesTheNodesOwn)
{
    Mat4 planeParent;
    Mat4::createRotationZ(0.6f, &planeParent);
    // Scales the x axis only, so the matrix turns, stretches and moves within the plane. The
    // tilted one below mixes y with z.
    planeParent.m[0] *= 1.5f;
    planeParent.m[1] *= 1.5f;
    planeParent.m[12] = 40;
    planeParent.m[13] = -7;
    Mat4 tiltedParent;
    Mat4::createRotationX(0.4f, &tiltedParent);
    tiltedParent.m[14] = 3;
    Mat4 projectiveParent = planeParent;
    // Elements 3 and 11 lie in the bottom row, which is 0, 0, 0, 1 for the other parents. A
    // product that assumed that row would fail here.
    projectiveParent.m[3] = 0.001f;
    projectiveParent.m[11] = -0.5f;
    const Mat4 parents[] = {Mat4::IDENTITY, planeParent, tiltedParent, projectiveParent};

    const struct
    {
        const char* name;
        // A plain function pointer is enough, because the lambdas capture nothing.
        void (*shape)(Node*);
    } kinds[] = {
        {"moved", [](Node* n) { n->setPosition(Vec2(12, 34)); }},
        {"moved, scaled, anchored",
         [](Node* n)
         {
             n->setPosition(Vec2(-5, 8));
             n->setScale(2.0f, -0.5f);
             n->setContentSize(Size(30, 20));
             n->setAnchorPoint(Vec2(0.5f, 0.25f));
         }},
        {"anchor ignored",
         [](Node* n)
         {
             n->setContentSize(Size(30, 20));
             n->setAnchorPoint(Vec2(1, 1));
             n->ignoreAnchorPointForPosition(true);
             n->setPosition(Vec2(3, 3));
         }},
        {"depth and z scale",
         [](Node* n)
         {
             n->setPosition3D(Vec3(1, 2, 6));
             n->setScaleZ(3);
         }},
        {"turned", [](Node* n) { n->setRotation(30); }},
        {"installed",
         [](Node* n)
         {
             Mat4 m;
             Mat4::createRotationZ(1.0f, &m);
             m.m[12] = 9;
             n->setNodeToParentTransform(m);
         }},
    };

    for (const Mat4& parent : parents)
    {
        for (const auto& kind : kinds)
        {
            SCOPED_TRACE(kind.name);
            // A new node for each pair, so that no matrix kept from an earlier parent can hide a
            // mistake.
            Probe* node = Probe::make("n");
            kind.shape(node);
            node->visit(nullptr, parent, 0);
            // The node's own matrix is taken as given here, so this checks the multiplication and
            // not how that matrix was built.
            const Mat4 expected = parent * node->getNodeToParentTransform();
            for (int i = 0; i < 16; ++i)
            {
                EXPECT_NEAR(node->lastDrawTransform.m[i], expected.m[i], 1e-4f) << "element " << i;
            }

            // Only the parent moved: the node's own matrix is kept and multiplied again.
            node->visit(nullptr, planeParent, Node::FLAGS_TRANSFORM_DIRTY);
            const Mat4 again = planeParent * node->getNodeToParentTransform();
            for (int i = 0; i < 16; ++i)
            {
                EXPECT_NEAR(node->lastDrawTransform.m[i], again.m[i], 1e-4f) << "element " << i;
            }
        }
    }
}

TEST_F(NodeVisit, TheModelViewStackIsBalanced)
{
    engine::Director* director = engine::Director::getInstance();
    const Mat4 before = director->getMatrix(engine::MatrixStackType::MATRIX_STACK_MODELVIEW);
    Node* parent = Node::create();
    // One child on each side of the parent, so the stack is checked for those drawn before it and
    // those drawn after it.
    parent->addChild(Node::create(), -1);
    parent->addChild(Node::create(), 1);
    parent->setPosition(Vec2(3, 3));
    visit(parent);
    EXPECT_EQ(director->getMatrix(engine::MatrixStackType::MATRIX_STACK_MODELVIEW), before);
}

} // namespace
