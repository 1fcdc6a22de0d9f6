/*
 * Compiles small layout texts into binary files and loads them through two probe classes, one on
 * the layer template and one on the node template. During a load the probe is offered the named
 * nodes, is asked for its button handlers and is told when it has loaded. Each case that loads a
 * layout writes it first, creates the probe by that name and then reads the members, counters or
 * owner the probe recorded. File and root node share one name throughout.
 */
#include "UiTestSupport.h"

#include "engine/controls/ControlButton.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "game/ui/CBaseScene.h"
#include "game/ui/CLayoutLayer.h"
#include "tools/layoutc/LayoutFiles.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// A layer-rooted layout class as the game writes them: four members, two handlers, and what it saw when it
// was told it had loaded.
class CProbeLayer : public CLayoutLayer<CProbeLayer>
{
public:
    // A name that matches no member, such as mpNotDeclared in the probe text, falls through to the
    // same true and leaves the members as they are.
    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override
    {
        if (target != this)
            return true;
        QX_LB_MEMBER(name, node, mpPanel);
        QX_LB_MEMBER(name, node, mpLabel);
        QX_LB_MEMBER(name, node, mpHolder);
        QX_LB_MEMBER(name, node, mpOkButton);
        QX_LB_MEMBER(name, node, mpSpare);
        return true;
    }
    // An unknown name ends in nullptr, which leaves the button without a handler but does not stop
    // the load. onMysteryButtonPushed takes this path.
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target,
                                                                const char* name) override
    {
        if (target != this)
            return nullptr;
        QX_LB_CONTROL_SELECTOR(name, CProbeLayer::onOkButtonPushed);
        QX_LB_CONTROL_SELECTOR(name, CProbeLayer::onCancelButtonPushed);
        return nullptr;
    }
    // Takes a snapshot during the call, since after createFromLB returns a test can no longer tell
    // whether the members were bound before this hook or after it.
    void onNodeLoaded(engine::Node*, layoutreader::NodeLoader*) override
    {
        loadedWithMembers = mpPanel != nullptr && mpLabel != nullptr && mpHolder != nullptr;
        ownerAtLoad = mpOwner;
    }

    void onOkButtonPushed(engine::Ref*, engine::extension::Control::EventType) { ++okPushes; }
    void onCancelButtonPushed(engine::Ref*, engine::extension::Control::EventType) { ++cancelPushes; }

    // Answers from the stored owner, not from the parent chain, so it works before the layout is
    // in the tree. It is null until setScene is called.
    CBaseScene* getScene() const override { return mpOwner; }
    void setScene(CBaseScene* owner) { mpOwner = owner; }

    CBaseScene* mpOwner = nullptr;
    engine::Layer* mpPanel = nullptr;
    engine::Label* mpLabel = nullptr;
    engine::Node* mpHolder = nullptr;
    engine::extension::ControlButton* mpOkButton = nullptr;
    engine::Sprite* mpSpare = nullptr;
    bool loadedWithMembers = false;
    CBaseScene* ownerAtLoad = nullptr;
    int okPushes = 0;
    int cancelPushes = 0;
};

// The same through the node template: a plain node root.
class CProbeNode : public CLayoutNode<CProbeNode>
{
public:
    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override
    {
        if (target != this)
            return true;
        QX_LB_MEMBER(name, node, mpLabel);
        return true;
    }
    engine::Label* mpLabel = nullptr;
};

class ProbeScene : public CBaseScene
{
public:
    static ProbeScene* create()
    {
        auto* scene = new ProbeScene();
        scene->init();
        // Hands the first reference to the autorelease pool; a caller that needs the scene for
        // longer has to run or retain it.
        scene->autorelease();
        return scene;
    }
};

// The anchor makes the position the button's centre. At 160 x 80, a button at x 160 covers 80 to
// 240 and one at 480 covers 400 to 560, so a tap on one centre cannot hit the other.
const char* const kButton = R"(
  node ControlButton
    member root %MEMBER%
    position: Position %X% 200
    anchorPoint: Point 0.5 0.5
    preferedSize: Size 160 80
    zoomOnTouchDown: Bool false
    title|1: String "go"
    titleTTF|1: FontName "PixelMplus10-Regular.ttf"
    titleTTFSize|1: ScaledFloat 24
    backgroundSpriteFrame|1: SpriteFrame "cockpitAtlas.plist" "button_1_normal.png"
    lbControl: ControlBlock "%HANDLER%" root touchUpInside
  end
)";

// The counts 8, 3 and 9 are the lengths of the placeholders and must change with them. A
// placeholder that is not found makes replace throw std::out_of_range.
std::string button(const std::string& member, int x, const std::string& handler)
{
    std::string text = kButton;
    text = text.replace(text.find("%MEMBER%"), 8, member);
    text = text.replace(text.find("%X%"), 3, std::to_string(x));
    return text.replace(text.find("%HANDLER%"), 9, handler);
}

// The probe layout: the label's node kind and the file's member names are what the cases vary.
std::string probeText(const std::string& root, const std::string& labelNode = "LabelTTF")
{
    // The label is nested in the panel so that cases can check its parent. mpNotDeclared and
    // mpOther name members the probe lacks, and onMysteryButtonPushed a handler it lacks.
    return "node " + root + R"(
  contentSize: Size 100 100 percent
  node Layer
    member root mpPanel
    contentSize: Size 200 200
    node )" +
           labelNode +
           R"(
      member root mpLabel
    end
    node Node
      member root mpNotDeclared
    end
  end
  node Node
    member root mpHolder
  end
)" + button("mpOkButton", 160, "onOkButtonPushed") +
           button("mpOther", 480, "onMysteryButtonPushed") + "end\n";
}

class LayoutClassTest : public uitest::UiTest
{
protected:
    // The temporary folder comes first, so a layout written by a case is found ahead of a built
    // asset of the same name.
    std::vector<std::string> searchPaths() const override { return {folder.path(), QX_BUILT_ASSETS}; }

    // Compiles the text into "<name>.lbin" where the reader looks first.
    void writeLayout(const std::string& name, const std::string& text)
    {
        std::string error;
        const std::string source = folder.path() + name + ".layout";
        ASSERT_TRUE(layoutc::writeFile(source, text.data(), text.size(), error)) << error;
        layoutc::Bytes bytes;
        ASSERT_TRUE(layoutc::compileFile(source, bytes, error)) << error;
        ASSERT_TRUE(layoutc::writeFile(folder.path() + name + ".lbin", bytes.data(), bytes.size(), error))
            << error;
        // Every test has its own folder while layout names repeat, so a path remembered from an
        // earlier lookup must not stand in for the new file.
        engine::FileUtils::getInstance()->purgeCachedEntries();
    }

    qxtest::TemporaryFolder folder;
};

TEST_F(LayoutClassTest, BindsDeclaredMembersIgnoresOthersAndLeavesUnboundNull)
{
    writeLayout("CProbeA", probeText("CProbeA"));
    CProbeLayer* layout = CProbeLayer::createFromLB("CProbeA");
    ASSERT_NE(layout, nullptr);
    EXPECT_NE(layout->mpPanel, nullptr);
    EXPECT_NE(layout->mpLabel, nullptr);
    EXPECT_NE(layout->mpHolder, nullptr);
    EXPECT_NE(layout->mpOkButton, nullptr);
    // Declared but never bound by the file.
    EXPECT_EQ(layout->mpSpare, nullptr);
    // Every member was bound before the class heard it had loaded; the owner is set only afterwards.
    EXPECT_TRUE(layout->loadedWithMembers);
    EXPECT_EQ(layout->ownerAtLoad, nullptr);
    EXPECT_EQ(layout->mpLabel->getParent(), layout->mpPanel);
    // Both templates give a colour layer the size of the window.
    EXPECT_NE(dynamic_cast<engine::LayerColor*>(layout), nullptr);
    EXPECT_EQ(layout->getContentSize().width, 640.0f);
}

TEST_F(LayoutClassTest, TwoLoadsGiveIndependentObjects)
{
    writeLayout("CProbeA", probeText("CProbeA"));
    CProbeLayer* first = CProbeLayer::createFromLB("CProbeA");
    CProbeLayer* second = CProbeLayer::createFromLB("CProbeA");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_NE(first->mpLabel, second->mpLabel);
    EXPECT_EQ(first->mpLabel->getParent(), first->mpPanel);
    EXPECT_EQ(second->mpLabel->getParent(), second->mpPanel);
}

TEST_F(LayoutClassTest, NodeTemplateLoadsAPlainNodeRoot)
{
    // Uses a root name of its own, because a name already taken by the layer probe's loader cannot
    // be claimed by this class.
    writeLayout("CProbeN", "node CProbeN\n  node LabelTTF\n    member root mpLabel\n  end\nend\n");
    CProbeNode* layout = CProbeNode::createFromLB("CProbeN");
    ASSERT_NE(layout, nullptr);
    EXPECT_NE(layout->mpLabel, nullptr);
}

TEST_F(LayoutClassTest, MissingFileOrForeignRootGivesNull)
{
    EXPECT_EQ(CProbeLayer::createFromLB("CNoSuchLayout"), nullptr);
    // The name was taken by the layer probe's loader first: the node probe cannot claim its root.
    writeLayout("CProbeA", probeText("CProbeA"));
    ASSERT_NE(CProbeLayer::createFromLB("CProbeA"), nullptr);
    EXPECT_EQ(CProbeNode::createFromLB("CProbeA"), nullptr);
}

TEST_F(LayoutClassTest, ButtonsCallTheirResolvedHandlersAndUnknownOnesStayInert)
{
    writeLayout("CProbeA", probeText("CProbeA"));
    ProbeScene* scene = ProbeScene::create();
    run(scene);
    CProbeLayer* layout = CProbeLayer::createFromLB("CProbeA");
    ASSERT_NE(layout, nullptr);
    scene->addChild(layout);
    frames(1);
    tap(480, 200); // the button whose handler the class does not know
    tap(160, 200);
    frames(1);
    // A count of exactly one after both taps shows that the unknown button did not reach this
    // handler either.
    EXPECT_EQ(layout->okPushes, 1);
    EXPECT_EQ(layout->cancelPushes, 0);
}

TEST_F(LayoutClassTest, SceneOwnedLayoutAnswersItsOwnerBeforeItIsInTheTree)
{
    writeLayout("CProbeA", probeText("CProbeA"));
    ProbeScene* scene = ProbeScene::create();
    CProbeLayer* layout = CProbeLayer::createFromLB("CProbeA");
    ASSERT_NE(layout, nullptr);
    layout->setScene(scene);
    EXPECT_EQ(layout->getParent(), nullptr);
    EXPECT_EQ(layout->getScene(), scene);
}

using LayoutClassDeathTest = LayoutClassTest;

// A Sprite where the class declares a Label makes the binding check abort the process. The
// expected text is a regular expression, hence the escaped parentheses.
TEST_F(LayoutClassDeathTest, MemberOfTheWrongTypeStopsNamingMemberAndCall)
{
    // This style starts the test program anew and runs the case from its beginning in the child
    // process, so the fixture and the layout file are set up there too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    writeLayout("CProbeW", probeText("CProbeW", "Sprite"));
    EXPECT_DEATH(
        CProbeLayer::createFromLB("CProbeW"),
        "Assertion failed: \\(mpLabel\\), function onAssignLBMemberVariable, file .*LayoutClassTest.cpp");
}

} // namespace
