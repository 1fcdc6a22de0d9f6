/*
 * Exercises the studio loading code: action frames that become engine actions, an action node that
 * loads frame lists from JSON or compact JSON and seeks in them, XML readers that build scene
 * nodes, and an input delegate that registers listeners. Each test runs on its own headless app.
 * Actions are driven by hand, with startWithTarget and then update, so no real time has to pass,
 * and the outcome is read back from the node they changed. The test that swaps the search paths
 * puts them back before it asserts anything about the loaded nodes.
 */
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Node.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/TMXTiledMap.h"
#include "engine/studio/ActionFrame.h"
#include "engine/studio/ActionManagerEx.h"
#include "engine/studio/ActionTimelineData.h"
#include "engine/studio/CompactJson.h"
#include "engine/studio/FlatLayoutSerializer.h"
#include "engine/studio/InputDelegate.h"
#include "engine/studio/JsonAccessor.h"
#include "engine/studio/NodeReaders.h"
#include "engine/widgets/Button.h"
#include "support/CompactJsonEncoder.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstring>
#include <typeinfo>

using namespace engine;

namespace
{

// GoogleTest builds a new fixture object for each test, so app is constructed before SetUp runs
// and destroyed once the test is over.
class StudioPartsTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with an app
    // that did not start.
    void SetUp() override { ASSERT_TRUE(app.ok()); }
    qxtest::HeadlessApp app;
};

// The eased action a frame of the given easing type makes, run to `t` on a node moving from 0 to 100.
float easedAt(int easing, float t)
{
    // The easing type and its parameters have to be set before getAction, which builds the action
    // from the frame's values at that moment.
    studio::ActionMoveFrame frame;
    frame.setEasingType(easing);
    frame.setEasingParameters({0.0f, 0.2f, 0.8f, 1.0f});
    frame.setPosition(Vec2(100, 0));
    Node* node = Node::create();
    ActionInterval* action = frame.getAction(1.0f);
    action->startWithTarget(node);
    // update takes progress from 0 to 1, not seconds. Without easing, 0.3 on this move from 0 to
    // 100 gives x = 30, the value the callers compare with.
    action->update(t);
    return node->getPosition().x;
}

// Covers what frames do when little is set on them, how easing numbers map to curves, and the
// action tag kept in ActionTimelineData.
TEST_F(StudioPartsTest, FramesTakeTheirDefaultsAndEasings)
{
    Node* node = Node::create();
    // The scale and opacity start away from the expected defaults, so finding 1 and 255 afterwards
    // proves that the actions wrote them.
    node->setScale(3);
    node->setOpacity(10);
    studio::ActionScaleFrame scale;
    studio::ActionFadeFrame fade;
    studio::ActionTintFrame tint;
    for (studio::ActionFrame* frame : std::initializer_list<studio::ActionFrame*>{&scale, &fade, &tint})
    {
        ActionInterval* action = frame->getAction(0.5f);
        ASSERT_NE(action, nullptr);
        // All three actions run on the same node. They touch different properties, so the order
        // does not matter, and update(1) jumps to the end value whatever the duration.
        action->startWithTarget(node);
        action->update(1.0f);
    }
    EXPECT_FLOAT_EQ(node->getScaleX(), 1.0f);
    EXPECT_EQ(node->getOpacity(), 255);
    EXPECT_EQ(node->getColor().b, 255);

    // Types 11 and 5 must give the same curve; only their equality is pinned here, not the value
    // itself.
    EXPECT_FLOAT_EQ(easedAt(11, 0.3f), easedAt(5, 0.3f));
    // Numbers that stand for no easing leave the motion linear: 100 * 0.3 = 30.
    for (int none : {0, 31, 99, -2})
        EXPECT_FLOAT_EQ(easedAt(none, 0.3f), 30.0f) << none;
    EXPECT_NE(easedAt(1, 0.3f), 30.0f);
    // A Bezier ease with a short parameter list reads the missing values as 0.
    studio::ActionMoveFrame shortBezier;
    // Type -1 selects the Bezier ease. One parameter is given where easedAt passes four, and an
    // action must still come out.
    shortBezier.setEasingType(-1);
    shortBezier.setEasingParameters({0.5f});
    EXPECT_NE(dynamic_cast<EaseBezierAction*>(shortBezier.getAction(1.0f)), nullptr);

    // With a previous frame the rotation is made as a relative RotateBy; with null there is
    // nothing to take a difference from, so it becomes an absolute RotateTo.
    studio::ActionRotationFrame from, to;
    from.setRotation(30);
    to.setRotation(90);
    EXPECT_NE(dynamic_cast<RotateBy*>(to.getAction(1.0f, &from)), nullptr);
    EXPECT_NE(dynamic_cast<RotateTo*>(to.getAction(1.0f, nullptr)), nullptr);

    studio::ActionFadeFrame wrap;
    // Opacity is kept in eight bits: 256 wraps to 0, so the node ends fully transparent rather
    // than opaque.
    wrap.setOpacity(256);
    Node* faded = Node::create();
    // A duration of 0 still has to yield an action that can be started and updated.
    ActionInterval* action = wrap.getAction(0);
    action->startWithTarget(faded);
    action->update(1);
    EXPECT_EQ(faded->getOpacity(), 0);

    // A tag of 0 is accepted by create and does not count as a failure.
    auto* data = studio::timeline::ActionTimelineData::create(0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getActionTag(), 0);
    data->setActionTag(9);
    EXPECT_EQ(data->getActionTag(), 9);
}

// Seeks back and forth through a node loaded from JSON, then loads a second node from the compact
// form with most keys left out.
TEST_F(StudioPartsTest, ActionNodeSeeksBetweenFramesAndCompactFramesFillGaps)
{
    ui::Button* root = ui::Button::create();
    root->setActionTag(4);
    const char* json = R"({"ActionTag": 4, "actionframelist": [
        {"frameid": 0, "positionx": 0, "positiony": 0}, {"frameid": 2, "positionx": 20, "positiony": 0},
        {"frameid": 6, "positionx": 60, "positiony": 0, "rotation": 45}]})";
    rapidjson::Document document;
    ASSERT_TRUE(studio::JsonAccessor::parse(document, json, std::strlen(json)));
    auto* node = new studio::ActionNode();
    node->loadJson(document, root);
    // A frame index times the unit time gives seconds: with 0.5, frame 2 lies at 1 s and frame 6,
    // the last, at 3 s.
    node->setUnitTime(0.5f);
    EXPECT_EQ(node->getFirstFrameIndex(), 0);
    EXPECT_EQ(node->getLastFrameIndex(), 6);
    // An entry adds a frame only to the lists whose keys it carries: all three have a position,
    // but just the last has a rotation.
    EXPECT_EQ(node->getFrames(studio::ActionFrame::kMove).size(), 3u);
    EXPECT_EQ(node->getFrames(studio::ActionFrame::kRotation).size(), 1u);
    // Nothing has been started yet, and a node that is not playing counts as done.
    EXPECT_TRUE(node->isDone());

    // The result is the last list's: the rotation list's only frame lies after these times.
    EXPECT_FALSE(node->updateToTime(2.0f));
    // 2.0 s is frame 4, halfway between frame 2 (x = 20) and frame 6 (x = 60), hence 40. The
    // rotation is already 45, because a lone frame is applied even before its own time.
    EXPECT_FLOAT_EQ(root->getPosition().x, 40.0f);
    EXPECT_FLOAT_EQ(root->getRotation(), 45.0f);
    // Seeking backwards works as well: 0.5 s is frame 1, halfway between x = 0 and x = 20.
    EXPECT_FALSE(node->updateToTime(0.5f));
    EXPECT_FLOAT_EQ(root->getPosition().x, 10.0f);
    EXPECT_TRUE(node->updateToTime(3.0f));
    EXPECT_FLOAT_EQ(root->getPosition().x, 60.0f);
    // Moving the node by hand first shows that a time past the last frame (5.0 s is frame 10)
    // writes nothing: -5 stays.
    root->setPosition(Vec2(-5, 0));
    EXPECT_FALSE(node->updateToTime(5.0f));
    EXPECT_FLOAT_EQ(root->getPosition().x, -5.0f);
    // The node was made with new, so the test holds its reference and must release it.
    node->release();

    // Compact frames: a tint with only red keeps green and blue at 255; the node without partner keys reads
    // 0.
    const std::string bytes = qxtest::encodeCompactJsonText(
        R"({"ActionTag": 4, "actionframelist": [{"frameid": 1, "tweenType": 0, "colorr": 7},
            {"positiony": 3}]})",
        false);
    // The loader has to stay alive while loadCompact walks its nodes.
    studio::CompactJsonLoader loader;
    ASSERT_TRUE(loader.load(bytes.data(), bytes.size()));
    auto* compact = new studio::ActionNode();
    compact->loadCompact(&loader, loader.getRootNode(), root);
    // Only the first entry has a colour key and only the second a position key, so each list gets
    // one frame.
    ASSERT_EQ(compact->getFrames(studio::ActionFrame::kTint).size(), 1u);
    auto* tint = static_cast<studio::ActionTintFrame*>(compact->getFrames(studio::ActionFrame::kTint)[0]);
    EXPECT_EQ(tint->getColor().r, 7);
    EXPECT_EQ(tint->getColor().g, 255);
    ASSERT_EQ(compact->getFrames(studio::ActionFrame::kMove).size(), 1u);
    auto* move = static_cast<studio::ActionMoveFrame*>(compact->getFrames(studio::ActionFrame::kMove)[0]);
    EXPECT_FLOAT_EQ(move->getPosition().x, 0.0f);
    // The second entry names no frameid, yet its move frame must report index 1.
    EXPECT_EQ(move->getFrameIndex(), 1);
    compact->release();
}

// Feeds hand-written elements to the readers, walking the siblings in document order, so the order
// of the XML elements matters.
TEST_F(StudioPartsTest, NodeReadersBuildNodesFromXml)
{
    tinyxml2::XMLDocument xml;
    ASSERT_EQ(xml.Parse(R"(<Nodes>
        <AbstractNodeData Name="plain" Tag="3" ActionTag="8" Alpha="100" CallBackName="ignored">
          <Size X="10" Y="20" /><Position X="4" Y="5" /><AnchorPoint ScaleX="0.5" ScaleY="0.5" />
        </AbstractNodeData>
        <AbstractNodeData Name="sprite" FlipX="True"><FileData Type="MarkedSubImage" Path="frame.png" Plist="s.plist" />
        </AbstractNodeData>
        <AbstractNodeData Name="particle"><FileData Type="Normal" Path="../escape.plist" /></AbstractNodeData>
        <AbstractNodeData Name="map"><FileData Path="missing.tmx" /></AbstractNodeData>
      </Nodes>)"),
              tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* plain = xml.RootElement()->FirstChildElement();
    Node* node = studio::createNodeFromXml(studio::NodeReader::getInstance(), plain);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getName(), "plain");
    EXPECT_EQ(node->getTag(), 3);
    EXPECT_EQ(node->getOpacity(), 100);
    EXPECT_FLOAT_EQ(node->getContentSize().height, 20.0f);
    // The default anchor of a plain node is kept although the XML asks for another one.
    EXPECT_FLOAT_EQ(node->getAnchorPoint().x, 0.0f) << "an anchor of (0.5, 0.5) is not applied";
    // The action tag travels in the node's user object, apart from the ordinary tag: 8 here
    // against 3 above.
    auto* data = dynamic_cast<studio::timeline::ActionTimelineData*>(node->getUserObject());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getActionTag(), 8);
    EXPECT_NE(studio::createNodeFromXml(studio::SingleNodeReader::getInstance(), plain), nullptr);

    // The serializer is a shared instance whose list may already hold entries, so only the growth
    // by one is compared.
    const size_t sheets = studio::FlatLayoutSerializer::getInstance()->spriteSheetFiles.size();
    auto* sprite = dynamic_cast<Sprite*>(
        studio::createNodeFromXml(studio::SpriteReader::getInstance(), plain->NextSiblingElement()));
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->isFlippedX());
    EXPECT_EQ(studio::FlatLayoutSerializer::getInstance()->spriteSheetFiles.size(), sheets + 1);

    const tinyxml2::XMLElement* particle = plain->NextSiblingElement()->NextSiblingElement();
    // A path that climbs out with ".." and a map file that does not exist both give null instead
    // of an empty node.
    EXPECT_EQ(studio::createNodeFromXml(studio::ParticleReader::getInstance(), particle), nullptr);
    EXPECT_EQ(studio::createNodeFromXml(studio::GameMapReader::getInstance(), particle->NextSiblingElement()),
              nullptr);
}

// Loads real fixture files, to see that the common attributes are applied to the particle system
// and the map as well.
TEST_F(StudioPartsTest, ParticleAndTileMapReadersLoadTheirFiles)
{
    // "Type" is not read for these two: a sub-image word still names a file.
    tinyxml2::XMLDocument xml;
    ASSERT_EQ(xml.Parse(R"(<Nodes>
        <AbstractNodeData Name="sparks" Tag="4" ActionTag="9">
          <Position X="12" Y="34" /><FileData Type="MarkedSubImage" Path="particles/embedded.plist" />
        </AbstractNodeData>
        <AbstractNodeData Name="field" Tag="5" Alpha="128">
          <Position X="56" Y="78" /><Scale ScaleX="2" ScaleY="2" /><FileData Path="tilemap/xml_and_gzip.tmx" />
        </AbstractNodeData>
      </Nodes>)"),
              tinyxml2::XML_SUCCESS);
    FileUtils* files = FileUtils::getInstance();
    const std::vector<std::string> savedPaths = files->getSearchPaths();
    files->setSearchPaths({std::string(QX_TEST_FIXTURES) + "/"});

    const tinyxml2::XMLElement* sparksElement = xml.RootElement()->FirstChildElement();
    auto* sparks = dynamic_cast<ParticleSystemQuad*>(
        studio::createNodeFromXml(studio::ParticleReader::getInstance(), sparksElement));
    auto* field = dynamic_cast<TMXTiledMap*>(
        studio::createNodeFromXml(studio::GameMapReader::getInstance(), sparksElement->NextSiblingElement()));
    // Restored before the assertions, because a failing ASSERT returns at once and would leave the
    // fixture path in place.
    files->setSearchPaths(savedPaths);

    ASSERT_NE(sparks, nullptr);
    EXPECT_EQ(sparks->getName(), "sparks");
    EXPECT_EQ(sparks->getTag(), 4);
    EXPECT_EQ(sparks->getPosition(), Vec2(12, 34));
    auto* data = dynamic_cast<studio::timeline::ActionTimelineData*>(sparks->getUserObject());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getActionTag(), 9);

    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getName(), "field");
    EXPECT_EQ(field->getTag(), 5);
    EXPECT_EQ(field->getPosition(), Vec2(56, 78));
    EXPECT_FLOAT_EQ(field->getScaleX(), 2.0f);
    EXPECT_EQ(field->getOpacity(), 128);
    EXPECT_FALSE(field->getChildren().empty()) << "the map's layers are built";
}

// Counts touches, so a test can tell whether the registered listener really reaches the delegate.
class CountingDelegate : public studio::InputDelegate
{
public:
    bool onTouchBegan(Touch*, Event*) override
    {
        ++began;
        return true;
    }
    int began = 0;
};

// Follows the listener through its life: none at first, one after enabling, still one after
// enabling twice, and none after disabling.
TEST_F(StudioPartsTest, InputDelegateRegistersOneListenerPerKind)
{
    CountingDelegate delegate;
    delegate.setTouchPriority(-5);
    EXPECT_EQ(delegate.getTouchListener(), nullptr) << "priority alone only stores the value";
    delegate.setTouchMode(1);
    delegate.setTouchEnabled(true);
    EventListener* first = delegate.getTouchListener();
    ASSERT_NE(first, nullptr);
    // Enabling again must keep the same listener object rather than register another.
    delegate.setTouchEnabled(true);
    EXPECT_EQ(delegate.getTouchListener(), first);
    app.touchesBegan({{1, 100.0f, 100.0f}});
    app.touchesEnded({{1, 100.0f, 100.0f}});
    EXPECT_EQ(delegate.began, 1);
    // Changing the priority while touches are enabled must leave a listener in place; it need not
    // be the same object.
    delegate.setTouchPriority(-6);
    EXPECT_NE(delegate.getTouchListener(), nullptr);
    delegate.setTouchEnabled(false);
    EXPECT_EQ(delegate.getTouchListener(), nullptr);
    delegate.setKeypadEnabled(true);
    delegate.setAccelerometerEnabled(true);
    EXPECT_TRUE(delegate.isKeypadEnabled());
    EXPECT_TRUE(delegate.isAccelerometerEnabled());
}

} // namespace
