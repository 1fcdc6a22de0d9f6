/*
 * Writes whole documents with LBWriter, reads them with LBReader and checks the nodes, the
 * bindings and the timelines that come out. The calls list records what a TestLayout node is told
 * while it is read and played, so the tests can check the order of those calls as well as their
 * content. The timeline tests let the read start the auto-play sequence, enter the root and step
 * the Director's action manager by hand. Damaged documents have to give null and leave the calls
 * list empty. The last tests cover file names, the loader library and property blocks that share a
 * name.
 */
#include "LayoutReaderTestSupport.h"

#include "engine/actions/ActionManager.h"
#include "engine/core/Log.h"
#include "engine/core/__Array.h"
#include "engine/layoutreader/LBAnimationManager.h"
#include "engine/layoutreader/LBKeyframe.h"
#include "engine/layoutreader/LBSequence.h"
#include "engine/layoutreader/LBSequenceProperty.h"
#include "engine/scene/Layer.h"
#include "engine/scene/MenuItem.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace lbtest;
using layoutreader::LBAnimationManager;

namespace
{

// These fixed bytes are checked from both sides: the reader must accept them and the writer must
// produce them. A change made to reader and writer alike would pass the other tests but not this
// one.
const LBWriter::Bytes MINIMAL_DOCUMENT = {0x6E, 0x69, 0x62, 0x6C, 0x0C, 0x00, 0x02, 0x00, 0x04, 0x4E, 0x6F,
                                          0x64, 0x65, 0x01, 0x02, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};

// Header of a document without sequences and with auto-play -1.
LBWriter documentWithoutSequences()
{
    LBWriter w;
    w.u(0).s(-1);
    return w;
}

TEST_F(LayoutReaderTest, TheSmallestDocumentIsAPlainNodeWithItsManager)
{
    engine::Node* root = read(MINIMAL_DOCUMENT);
    ASSERT_NE(root, nullptr);
    // Compares the exact class, so a subclass of Node would not do.
    EXPECT_EQ(typeid(*root), typeid(engine::Node));
    EXPECT_EQ(root->getChildrenCount(), 0u);
    // The manager travels as the root's user object, which is how a caller gets hold of the
    // timelines after the read.
    auto* manager = dynamic_cast<LBAnimationManager*>(root->getUserObject());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->getRootNode(), root);
    EXPECT_EQ(manager->getAutoPlaySequenceId(), -1);
    EXPECT_TRUE(manager->getSequences().empty());

    // The writer encodes the same bytes.
    LBWriter w = documentWithoutSequences();
    w.plainNode("Node");
    EXPECT_EQ(w.finish(), MINIMAL_DOCUMENT);
}

TEST_F(LayoutReaderTest, NestedNodesWithTheBaseProperties)
{
    LBWriter w = documentWithoutSequences();
    // A node record has a fixed order: the header, the number of animated sequences, the numbers
    // of regular and custom properties, the properties themselves, the number of children and then
    // the children. Each number written must match what follows, or the reader falls out of step.
    w.nodeHeader("Node").u(0);
    w.u(3).u(0);
    // The parent's size stands before the children, and it has to, because the layer below
    // computes both its position and its size from it.
    w.prop(1, "contentSize").f(200).f(100).u(0);
    w.prop(2, "anchorPoint").f(0.5f).f(0.5f);
    w.prop(6, "tag").s(7);
    w.u(2); // children
    {
        w.nodeHeader("Layer").u(0);
        w.u(7).u(0);
        w.prop(0, "position").f(10).f(20).u(1); // from the top left of the parent (200 x 100)
        w.prop(4, "scale").f(2).f(3).u(0);
        w.prop(5, "rotation").f(45);
        w.prop(9, "visible").boolean(false);
        w.prop(27, "skew").f(5).f(6);
        w.prop(1, "contentSize").f(10).f(20).u(2); // the container less 10 x 20
        w.prop(9, "isKeyboardEnabled").boolean(true);
        w.u(1);
        w.plainNode("Node");
    }
    w.plainNode("Node");
    engine::Node* root = read(w.finish());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getContentSize().width, 200);
    EXPECT_EQ(root->getAnchorPoint().x, 0.5f);
    EXPECT_EQ(root->getTag(), 7);
    ASSERT_EQ(root->getChildrenCount(), 2u);
    auto* layer = dynamic_cast<engine::Layer*>(root->getChildren()[0]);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getPosition().x, 10);
    // Position type 1 measures y from the top of the parent: 100 - 20 = 80, while x stays 10.
    EXPECT_EQ(layer->getPosition().y, 80);
    EXPECT_EQ(layer->getScaleX(), 2);
    EXPECT_EQ(layer->getScaleY(), 3);
    EXPECT_EQ(layer->getRotation(), 45);
    EXPECT_FALSE(layer->isVisible());
    EXPECT_EQ(layer->getSkewX(), 5);
    EXPECT_EQ(layer->getSkewY(), 6);
    // Size type 2 subtracts from the parent's size: 200 - 10 = 190 wide and 100 - 20 = 80 high.
    EXPECT_EQ(layer->getContentSize().width, 190);
    EXPECT_EQ(layer->getContentSize().height, 80);
    EXPECT_EQ(layer->getChildrenCount(), 1u);
    // Only the document root carries a user object (its manager).
    EXPECT_EQ(layer->getUserObject(), nullptr);
}

TEST_F(LayoutReaderTest, PositionWithPlatformByteTwoStillMovesButIsNotHandled)
{
    LBWriter w = documentWithoutSequences();
    w.nodeHeader("Node").u(0);
    w.u(2).u(0);
    // The last argument of prop is the platform byte. With 2 the position is applied all the same,
    // but the tag after it is not, although its value must still be read to keep the stream in
    // step.
    w.prop(0, "position", 2).f(10).f(20).u(0);
    w.prop(6, "tag", 2).s(9);
    w.u(0);
    engine::Node* root = read(w.finish());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getPosition().x, 10);
    // The node keeps the value it had from the start, and the document as a whole is accepted.
    EXPECT_EQ(root->getTag(), engine::Node::INVALID_TAG);
}

TEST_F(LayoutReaderTest, MembersBindToTheRootAndFallBackToTheReader)
{
    // Passed to the reader both as member assigner and as loaded listener, so its list shows what
    // the root did not take or could not hear.
    ReaderCallbacks fallback;
    LBWriter w = documentWithoutSequences();
    w.nodeHeader("TestLayout").u(0).u(0).u(0);
    w.u(3);
    w.plainNode("Node", 1, "mpLabel"); // taken by the root
    w.plainNode("Node", 1, "mpOther"); // refused by the root: the reader's assigner is asked
    w.plainNode("Node", 2, "mpOwned"); // no owner: nobody is asked
    engine::Node* root = read(w.finish(), nullptr, engine::Size(320, 480), &fallback, &fallback);
    ASSERT_NE(root, nullptr);
    auto* layout = dynamic_cast<TestLayout*>(root);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->mpLabel, root->getChildren()[0]);
    const Calls expected = {"member mpLabel on root", "member mpOther on root", "loaded root"};
    // The root is told that it is loaded last, after the members of its children have been bound.
    EXPECT_EQ(calls, expected);
    // Children without the listener interface go to the reader's listener, before the root's own.
    const Calls readerExpected = {"reader loaded", "reader member mpOther", "reader loaded", "reader loaded"};
    // Each child is bound before it is reported as loaded, so the member call for the second child
    // stands between the first two loaded calls. mpLabel is missing here because the root has
    // already taken it.
    EXPECT_EQ(fallback.calls, readerExpected);
}

TEST_F(LayoutReaderTest, OwnerMembersBindToTheOwner)
{
    Calls ownerCalls;
    // The owner gets a call list of its own, which keeps its entries out of the list the fixture
    // checks.
    TestLayout* owner = TestLayout::create(&ownerCalls);
    LBWriter w = documentWithoutSequences();
    w.nodeHeader("Node").u(0).u(0).u(0);
    w.u(1);
    w.plainNode("Node", 2, "mpLabel");
    engine::Node* root = read(w.finish(), owner);
    ASSERT_NE(root, nullptr);
    // Target type 2 goes to the owner passed to read, even though the root here is a plain node
    // that could not take members at all.
    EXPECT_EQ(owner->mpLabel, root->getChildren()[0]);
}

TEST_F(LayoutReaderTest, SelectorsResolveOnTheirTargets)
{
    LBWriter w = documentWithoutSequences();
    w.nodeHeader("TestLayout").u(0);
    w.u(3).u(0);
    // The record holds the selector name, the target type and the control events. Type 1 asks the
    // root, and the 32 is passed on to the handler unchanged.
    w.prop(25, "lbControl").str("onCloseButtonPushed").u(1).u(32);
    w.prop(25, "lbControl").str("onMissing").u(1).u(32);           // not resolved: the handler is not called
    w.prop(25, "lbControl").str("onCloseButtonPushed").u(0).u(32); // no target
    w.u(1);
    w.nodeHeader("MenuItemImage").u(0);
    w.u(2).u(0);
    w.prop(21, "block").str("onOkButtonPushed").u(1);
    w.prop(9, "isEnabled").boolean(false);
    w.u(0);
    engine::Node* root = read(w.finish());
    ASSERT_NE(root, nullptr);
    auto* layout = dynamic_cast<TestLayout*>(root);
    // Of the three records only the first leads to a binding: the second names a selector the root
    // does not know, and the third has no target to ask.
    ASSERT_EQ(layout->controlBindings.size(), 1u);
    EXPECT_EQ(layout->controlBindings[0].target, root);
    EXPECT_EQ(layout->controlBindings[0].controlEvents, 32);
    (layout->controlBindings[0].target->*layout->controlBindings[0].selControlHandler)(
        root, engine::extension::Control::EventType::TOUCH_UP_INSIDE);

    auto* item = dynamic_cast<engine::MenuItemImage*>(root->getChildren()[0]);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isEnabled());
    // The item is disabled by the document, so this first activation must do nothing. Just the
    // second one, after setEnabled, may add to the list.
    item->activate();
    item->setEnabled(true);
    item->activate();
    // A selector that is not found still shows up as a question to the root, while the record
    // without a target leaves no entry. The menu item is a child, so its selector is resolved
    // before the root is reported as loaded.
    const Calls expected = {"control selector onCloseButtonPushed",
                            "control selector onMissing",
                            "menu selector onOkButtonPushed",
                            "loaded root",
                            "close pushed",
                            "ok pushed"};
    EXPECT_EQ(calls, expected);
}

TEST_F(LayoutReaderTest, CustomPropertiesAreOfferedToTheNode)
{
    LBWriter w = documentWithoutSequences();
    w.nodeHeader("TestLayout").u(0);
    // One regular and five custom properties. The custom ones follow the regular ones in the same
    // record and are told apart by these two numbers alone.
    w.u(1).u(5);
    w.prop(6, "tag").s(3);
    w.prop(7, "speed").f(2.5f);
    w.prop(6, "count").s(4);
    w.prop(24, "title").str("hello");
    w.prop(9, "flag").boolean(true);
    w.prop(6, "count").s(5); // the later value wins
    w.u(0);
    engine::Node* root = read(w.finish());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getTag(), 3);
    // The last entry is the loaded call, checked separately below. The others are sorted because
    // the order in which custom properties are offered is not part of the check.
    Calls custom(calls.begin(), calls.end() - 1);
    std::sort(custom.begin(), custom.end());
    const Calls expected = {"custom count=5", "custom flag=true", "custom speed=2.5000000",
                            "custom title=hello"};
    // Five records give four calls: both counts share a name, so just the value 5 is offered.
    EXPECT_EQ(custom, expected);
    EXPECT_EQ(calls.back(), "loaded root");
}

TEST_F(LayoutReaderTest, PropertiesTheNodeDoesNotTakeAreSkipped)
{
    LBWriter w = documentWithoutSequences();
    w.nodeHeader("Node").u(0);
    w.u(3).u(0);
    w.prop(3, "secondary").f(1).f(2); // a type the plain node does not take
    w.prop(20, "choice").s(1);
    w.prop(6, "tag").s(11); // read in step after all that
    w.u(0);
    engine::Node* root = read(w.finish());
    ASSERT_NE(root, nullptr);
    // A property the node has no use for can be skipped when its type is known, because the type
    // tells the length of the value. If the length were wrong by a byte, the tag would not come
    // out as 11.
    EXPECT_EQ(root->getTag(), 11);
}

// A timeline played through the Director's action manager with fixed steps.
class LayoutTimelineTest : public LayoutReaderTest
{
protected:
    // Moves all running actions forward by equal steps, so the tests do not depend on the clock.
    void step(int frames, float dt = 0.05f)
    {
        for (int i = 0; i < frames; ++i)
        {
            engine::Director::getInstance()->getActionManager()->update(dt);
        }
    }
};

TEST_F(LayoutTimelineTest, AutoPlayMovesNodesAndFiresTheCallbackChannel)
{
    LBWriter w;
    w.u(1);
    // A sequence record holds the length, the name, its own id and the id of the one to follow,
    // with -1 for none. Its callback and sound keyframes come next.
    w.f(2.0f).str("Default Timeline").u(0).s(-1);
    // A callback keyframe holds the time, the selector name and the target type, here 1 for the
    // root.
    w.u(1).f(0.75f).str("onTimelineEvent").u(1); // callback keyframes
    w.u(0);                                      // sound keyframes
    w.s(0);                                      // auto-play sequence 0
    w.nodeHeader("TestLayout").u(0).u(0).u(0);
    w.u(1);
    {
        w.nodeHeader("Node");
        w.u(1).u(0).u(1); // one sequence (id 0), one animated property
        // A property block holds the name, the value type and the number of keyframes. Each
        // keyframe then holds its time, its easing and its value.
        w.str("position").u(0).u(2);
        w.f(0.5f).u(1).f(0).f(0);    // linear segment from (0, 0)
        w.f(1.5f).u(1).f(100).f(50); // to (100, 50)
        w.u(1).u(0);
        // The document's own position, (7, 8), is replaced by the first keyframe as soon as the
        // auto-play sequence starts.
        w.prop(0, "position").f(7).f(8).u(0);
        w.u(0);
    }
    engine::Node* root = read(w.finish());
    ASSERT_NE(root, nullptr);
    engine::Node* child = root->getChildren()[0];
    // Actions on nodes that are not running are paused, so the timeline moves only once the root
    // has been entered.
    root->onEnter();
    // The first keyframe applies at once.
    EXPECT_EQ(child->getPosition().x, 0);
    step(10); // 0.5 s: the wait is over
    EXPECT_NEAR(child->getPosition().x, 0, 0.01);
    // Makes up for the very first frame, which only starts the actions and does not count as time.
    step(1);
    step(10); // halfway through the segment
    // Twenty counted frames of 0.05 s make 1.0 s, the middle of the segment from 0.5 to 1.5 s. One
    // frame moves the child by 5, and the tolerance lies just above that.
    EXPECT_NEAR(child->getPosition().x, 50, 6);
    // The callback at 0.75 s has been passed by now and must have fired once, not once per frame.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "timeline event on root"), 1);
    step(25); // past the sequence's 2 s
    EXPECT_NEAR(child->getPosition().x, 100, 0.01);
    EXPECT_NEAR(child->getPosition().y, 50, 0.01);
    auto* manager = dynamic_cast<LBAnimationManager*>(root->getUserObject());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "Default Timeline");
    // The sequence names no successor, so nothing is running after it.
    EXPECT_EQ(manager->getRunningSequence(), nullptr);
}

TEST_F(LayoutTimelineTest, CallbackFiresAtItsTime)
{
    LBWriter w;
    w.u(1);
    w.f(1.0f).str("Default Timeline").u(0).s(-1);
    w.u(1).f(0.75f).str("onTimelineEvent").u(1);
    w.u(0);
    w.s(0);
    w.nodeHeader("TestLayout").u(0).u(0).u(0).u(0);
    engine::Node* root = read(w.finish());
    ASSERT_NE(root, nullptr);
    root->onEnter();
    step(1, 0.0f); // the first step of an interval only starts it
    // Seven frames reach 0.7 s, just short of the callback at 0.75 s; the eighth, at 0.8 s, goes
    // past it.
    step(7, 0.1f);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "timeline event on root"), 0);
    step(1, 0.1f);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "timeline event on root"), 1);
}

TEST_F(LayoutTimelineTest, ChainedSequenceStartsWhenTheFirstCompletes)
{
    LBWriter w;
    w.u(2);
    // The first sequence has id 0 and names id 1 as its successor, and the second one names none.
    // The two zeros at the end of each line stand for empty callback and sound channels.
    w.f(0.5f).str("intro").u(0).s(1).u(0).u(0);
    w.f(0.5f).str("loop").u(1).s(-1).u(0).u(0);
    w.s(0);
    w.nodeHeader("Node");
    w.u(2);
    // The first sequence animates just the rotation and the second just the opacity, so each start
    // has one property to set and one to put back.
    w.u(0).u(1).str("rotation").u(5).u(1).f(0).u(1).f(30);
    w.u(1).u(1).str("opacity").u(12).u(1).f(0).u(1).byte(100);
    w.u(2).u(0);
    w.prop(5, "rotation").f(10);
    w.prop(12, "opacity").byte(200);
    w.u(0);
    engine::Node* root = read(w.finish());
    ASSERT_NE(root, nullptr);
    // The auto-play start takes place within the read itself, so the keyframe value 30 is there
    // before the root is entered, in place of the document's 10.
    EXPECT_EQ(root->getRotation(), 30);
    EXPECT_EQ(root->getOpacity(), 200); // put back to its document value
    root->onEnter();
    step(1, 0.0f);
    // After 0.6 s the first sequence, 0.5 s long, has completed and its successor has been
    // started.
    step(6, 0.1f);
    auto* manager = dynamic_cast<LBAnimationManager*>(root->getUserObject());
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "intro");
    EXPECT_STREQ(manager->getRunningSequenceName(), "loop");
    // The second sequence does not animate the rotation, so its start puts back the document value
    // 10, and the opacity takes its keyframe value 100.
    EXPECT_EQ(root->getRotation(), 10);
    EXPECT_EQ(root->getOpacity(), 100);
}

TEST_F(LayoutReaderTest, KeyframeRecordsCarryTheirValues)
{
    LBWriter w;
    w.u(1);
    // The id 3 differs from the index 0 in the list of sequences, so mixing up the two would show.
    w.f(1.0f).str("t").u(3).s(-1);
    w.u(3).f(0).str("a").u(1).f(0.5f).str("b").u(2).f(1).str("c").u(1);
    w.u(1).f(0).str("pop.wav").f(1).f(0).f(0.5f);
    // Auto-play -1 starts nothing, so the values are checked as they were read.
    w.s(-1);
    w.nodeHeader("Node");
    w.u(1).u(3).u(4);
    // Easing 7 is followed by its float option, 0.3, before the value begins. The easings 1 and 8
    // in the blocks below have no option, so the reader must decide by the easing number whether
    // to read one.
    w.str("color").u(13).u(1).f(0).u(7).f(0.3f).byte(1).byte(2).byte(3);
    w.str("visible").u(9).u(1).f(0).u(8).boolean(true);
    w.str("custom").u(7).u(1).f(0).u(1);      // a float keyframe carries no value
    w.str("custom").u(5).u(1).f(0).u(1).f(9); // the later block of a name wins
    w.u(0).u(0).u(0);
    engine::Node* root = read(w.finish());
    // A result other than null shows that the four blocks were read in step, including the two
    // named custom.
    ASSERT_NE(root, nullptr);
    auto* manager = dynamic_cast<LBAnimationManager*>(root->getUserObject());
    ASSERT_EQ(manager->getSequences().size(), 1u);
    layoutreader::LBSequence* sequence = manager->getSequences()[0];
    EXPECT_EQ(sequence->getSequenceId(), 3);
    ASSERT_NE(sequence->getCallbackChannel(), nullptr);
    const auto& callbacks = sequence->getCallbackChannel()->getKeyframes();
    ASSERT_EQ(callbacks.size(), 3u);
    // A callback keyframe becomes an array with the selector name and then the target type.
    EXPECT_EQ(callbacks[1]->getValue().asValueVector()[0].asString(), "b");
    EXPECT_EQ(callbacks[1]->getValue().asValueVector()[1].asInt(), 2);
    ASSERT_NE(sequence->getSoundChannel(), nullptr);
    // A sound keyframe becomes an array of the file name and three floats, so index 3 is the last
    // float written.
    EXPECT_EQ(sequence->getSoundChannel()->getKeyframes()[0]->getValue().asValueVector()[3].asFloat(), 0.5f);
}

TEST_F(LayoutReaderTest, CorruptDocumentsAreRefusedWithoutCallingTheGame)
{
    LBWriter good = documentWithoutSequences();
    good.nodeHeader("TestLayout", 1, "mpSelf").u(0).u(1).u(0);
    good.prop(6, "tag").s(2);
    good.u(1);
    good.plainNode("Node", 1, "mpLabel");
    const LBWriter::Bytes valid = good.finish();
    // Proves that the model document is good, so that a refusal below comes from the damage. The
    // calls made by this read are cleared, because the check at the end is for an empty list.
    ASSERT_NE(read(valid), nullptr);
    calls.clear();

    struct Case
    {
        const char* what;
        LBWriter::Bytes bytes;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"bad magic", {'l', 'b', 'i', 'n', 0x0C, 0x00, 0x01, 0x01, 0x02}},
        {"version 4", {'n', 'i', 'b', 'l', 0x0A, 0x00}},
        {"header only", {'n', 'i', 'b', 'l', 0x0C, 0x00}},
    };
    // Every truncation of the valid document.
    for (size_t length = 1; length < valid.size(); ++length)
    {
        cases.push_back({"truncated", LBWriter::Bytes(valid.begin(), valid.begin() + length)});
    }
    {
        LBWriter w = documentWithoutSequences();
        w.u(5).u(0).u(0).u(0).u(0); // class name index 5 of 0 strings
        cases.push_back({"string index beyond the cache", w.finish()});
    }
    {
        LBWriter w = documentWithoutSequences();
        w.plainNode("NoSuchClass");
        cases.push_back({"unknown class", w.finish()});
    }
    {
        LBWriter w = documentWithoutSequences();
        // The root's class is known and its child's is not, so the error is found when part of the
        // tree has already been read.
        w.nodeHeader("TestLayout").u(0).u(0).u(0).u(1);
        w.plainNode("Nope", 1, "mpLabel");
        cases.push_back({"unknown child class", w.finish()});
    }
    {
        LBWriter w = documentWithoutSequences();
        // Each level announces one child, and two levels beyond the limit are opened before the
        // plain node at the bottom.
        for (int i = 0; i < layoutreader::LBReader::MAX_NODE_DEPTH + 2; ++i)
        {
            w.nodeHeader("Node").u(0).u(0).u(0).u(1);
        }
        w.plainNode("Node");
        cases.push_back({"nesting too deep", w.finish()});
    }
    {
        LBWriter w;
        // The count must not be believed before the data behind it is there; room reserved for
        // that many sequences would use up the memory.
        w.u(0xFFFFFFF0u); // a huge sequence count and nothing after it
        cases.push_back({"huge count", w.finish()});
    }
    {
        LBWriter::Bytes bytes = {'n', 'i', 'b', 'l', 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
        cases.push_back({"overlong integer code", bytes});
    }
    {
        LBWriter w = documentWithoutSequences();
        w.nodeHeader("TestLayout").u(0).u(1).u(0);
        w.prop(0, "position").f(1).f(2); // position type missing, then the end
        cases.push_back({"property cut", w.finish()});
    }
    // For a type the plain node just ignores, the length is known and reading goes on. Here it is
    // not, so the valid tag that follows cannot be reached and the whole document is given up.
    for (uint32_t type : {28u, 40u, 0xFFFFFFFFu})
    {
        // A type of no known length: whatever follows cannot be found.
        LBWriter w = documentWithoutSequences();
        w.nodeHeader("TestLayout").u(0).u(2).u(0);
        w.prop(type, "strange");
        w.prop(6, "tag").s(11);
        w.u(0);
        cases.push_back({"unknown property type", w.finish()});
    }
    for (const Case& c : cases)
    {
        // The size is part of the message because the shortened documents share one label and
        // differ only in length.
        EXPECT_EQ(read(c.bytes), nullptr) << c.what << " (" << c.bytes.size() << " bytes)";
    }
    // No member, selector or loaded call may go out for a document that is refused, wherever it
    // breaks. The front entry is evaluated only when the check fails, and then the list is not
    // empty.
    EXPECT_TRUE(calls.empty()) << calls.front();
}

TEST_F(LayoutReaderTest, ARefusedLayoutFileIsNamedInTheLog)
{
    LBWriter w = documentWithoutSequences();
    w.nodeHeader("Node").u(0).u(1).u(0);
    w.prop(40, "strange");
    w.u(0);
    const LBWriter::Bytes bytes = w.finish();
    // The process id keeps test runs that go on at the same time from writing to one file.
    const std::string path = std::filesystem::temp_directory_path().string() + "/lbreader_refused_" +
                             std::to_string(::getpid()) + ".lbin";
    // The stream is a temporary object, so it is flushed and closed at the end of this statement,
    // before the reader opens the file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::vector<std::string> lines;
    engine::setLogForwarder([&lines](const std::string& line) { lines.push_back(line); });
    auto* reader = new layoutreader::LBReader(library);
    EXPECT_EQ(reader->readNodeGraphFromFile(path.c_str()), nullptr);
    reader->release();
    // The forwarder refers to the local list of lines, so it has to be removed before the test
    // returns.
    engine::setLogForwarder(nullptr);
    std::remove(path.c_str());
    // It is enough that some line contains the full path; the wording of the message is left open.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&path](const std::string& line)
                            { return line.find(path) != std::string::npos; }));
}

TEST_F(LayoutReaderTest, FileNamesAreCheckedAndNamedAfterTheClass)
{
    auto* reader = new layoutreader::LBReader(library);
    // Null, an empty name and a name that matches no file end alike, with a null result.
    EXPECT_EQ(reader->readNodeGraphFromFile(nullptr), nullptr);
    EXPECT_EQ(reader->readNodeGraphFromFile(""), nullptr);
    EXPECT_EQ(reader->readNodeGraphFromFile("CNoSuchWindow"), nullptr);
    reader->release();

    EXPECT_EQ(layoutreader::LBReader::lastPathComponent("a/b/c.plist"), "c.plist");
    EXPECT_EQ(layoutreader::LBReader::lastPathComponent("c.plist"), "c.plist");
    // Only the last extension is cut off, and the folders in front of the name stay.
    EXPECT_EQ(layoutreader::LBReader::deletePathExtension("a/b.c.lb"), "a/b.c");
    EXPECT_EQ(layoutreader::LBReader::deletePathExtension("name"), "name");
    EXPECT_TRUE(layoutreader::LBReader::endsWith("CTalkWindow.lbin", ".lbin"));
    // The text is shorter than the ending, which must give false and not a comparison before the
    // start of the text.
    EXPECT_FALSE(layoutreader::LBReader::endsWith("lbin", ".lbin"));
    EXPECT_TRUE(layoutreader::LBReader::isSafeFileName("ui/window.lbin"));
    // Two dots inside a name are ordinary characters; only a path part made of the two dots alone
    // steps up a folder.
    EXPECT_TRUE(layoutreader::LBReader::isSafeFileName("a..b.png"));
    EXPECT_FALSE(layoutreader::LBReader::isSafeFileName("/etc/passwd"));
    EXPECT_FALSE(layoutreader::LBReader::isSafeFileName("../secret.lbin"));
    // The first step up cancels the ui folder and the second leaves the starting folder, so the
    // name is refused although it does not begin with dots.
    EXPECT_FALSE(layoutreader::LBReader::isSafeFileName("ui/../../secret.lbin"));
}

TEST_F(LayoutReaderTest, LibraryKeepsTheFirstLoaderOfAName)
{
    layoutreader::NodeLoader* sprite = library->getNodeLoader("Sprite");
    ASSERT_NE(sprite, nullptr);
    // The name is already taken, so this registration must change nothing, and the pointer fetched
    // before stays the one in use.
    library->registerNodeLoader("Sprite", layoutreader::NodeLoader::loader());
    EXPECT_EQ(library->getNodeLoader("Sprite"), sprite);
    // Names without a loader give null, so callers have to check the result.
    EXPECT_EQ(library->getNodeLoader("MenuItem"), nullptr);
    EXPECT_EQ(library->getNodeLoader("Control"), nullptr);
    EXPECT_EQ(layoutreader::NodeLoaderLibrary::getInstance(), layoutreader::NodeLoaderLibrary::getInstance());
    EXPECT_NE(layoutreader::NodeLoaderLibrary::getInstance()->getNodeLoader("LBFile"), nullptr);
}

TEST_F(LayoutReaderTest, ALaterBlockOfTheSameNameReplacesTheEarlierOne)
{
    LBWriter w;
    w.u(1).f(1.0f).str("t").u(0).s(-1).u(0).u(0);
    w.s(0);
    w.nodeHeader("Node");
    // One animated sequence, id 0, with two property blocks that both carry the name position.
    w.u(1).u(0).u(2);
    w.str("position").u(0).u(1).f(0).u(1).f(10).f(10);
    w.str("position").u(0).u(1).f(0).u(1).f(20).f(30);
    w.u(1).u(0);
    w.prop(0, "position").f(1).f(2).u(1); // from the top left of the 320 x 480 container
    w.u(0);
    engine::Node* root = read(w.finish());
    ASSERT_NE(root, nullptr);
    // The auto-play set the first (and only) keyframe of the second block, placed by the base position type.
    EXPECT_EQ(root->getPosition().x, 20);
    // Type 1 of the base position also applies to the keyframe: 480 - 30 = 450. The first block,
    // with y 10, would have given 470.
    EXPECT_EQ(root->getPosition().y, 450);
}

} // namespace
