/*
 * Builds a document flagged as script-controlled, reads it without an owner, and checks that its
 * names end up in lists. Names aimed at the document go to the animation manager, and those aimed
 * at the owner go to the reader. Each name list has a parallel list of events or nodes that shares
 * its indices.
 */
#include "LayoutReaderTestSupport.h"

#include "engine/layoutreader/LBAnimationManager.h"

using namespace lbtest;

namespace
{

// Documents made for a script controller: bindings become name lists, nothing is bound or resolved.
TEST_F(LayoutReaderTest, ScriptControlledDocumentsCollectNames)
{
    LBWriter w;
    // Set before anything is written, because node records of such a document also carry a
    // controller name.
    w.scriptControlled = true;
    w.u(1).f(1.0f).str("t").u(0).s(-1);
    // One callback keyframe at 0.5 with target 1. The manager is expected to report it as
    // "1:onFinished", the target number before the name.
    w.u(1).f(0.5f).str("onFinished").u(1);
    w.u(0);
    w.s(-1);
    w.str("TestLayout").str("CController").u(1).str("mpSelf"); // root record header with its controller name
    w.u(0).u(2).u(0);
    // Selector name, target and event number. Target 1 files the name with the document, and
    // target 2 on the next line files it with the owner.
    w.prop(25, "lbControl").str("onCloseButtonPushed").u(1).u(32);
    w.prop(25, "lbControl").str("onOwnerPushed").u(2).u(64);
    w.u(1);
    w.nodeHeader("MenuItemImage", 2, "mpItem").u(0).u(1).u(0);
    // A block stores a name and a target but no event number; its entry in the event list is
    // expected to be 1.
    w.prop(21, "block").str("onOkButtonPushed").u(1);
    w.u(0);

    auto data = std::make_shared<engine::Data>();
    const LBWriter::Bytes bytes = w.finish();
    data->copy(bytes.data(), static_cast<ptrdiff_t>(bytes.size()));
    auto* reader = new layoutreader::LBReader(library);
    // The owner is null, yet the names meant for it must still be collected.
    engine::Node* root = reader->readNodeGraphFromData(data, nullptr, engine::Size(320, 480));
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(reader->isScriptControlled());

    // The manager and the lists below are read through the reader, so its release comes after the
    // last of these checks.
    auto* manager = reader->getAnimationManager();
    EXPECT_EQ(manager->getDocumentControllerName(), "CController");
    ASSERT_EQ(manager->getKeyframeCallbacks().size(), 1u);
    EXPECT_EQ(manager->getKeyframeCallbacks()[0].asString(), "1:onFinished");
    ASSERT_EQ(manager->getDocumentOutletNames().size(), 1u);
    EXPECT_EQ(manager->getDocumentOutletNames()[0].asString(), "mpSelf");
    ASSERT_EQ(manager->getDocumentCallbackNames().size(), 2u);
    EXPECT_EQ(manager->getDocumentCallbackNames()[0].asString(), "onCloseButtonPushed");
    EXPECT_EQ(manager->getDocumentCallbackNames()[1].asString(), "onOkButtonPushed");
    // Index 0 belongs to onCloseButtonPushed (32) and index 1 to onOkButtonPushed, so both lists
    // must grow together.
    EXPECT_EQ(manager->getDocumentCallbackControlEvents()[0].asInt(), 32);
    EXPECT_EQ(manager->getDocumentCallbackControlEvents()[1].asInt(), 1);

    ASSERT_EQ(reader->getOwnerCallbackNames().size(), 1u);
    EXPECT_EQ(reader->getOwnerCallbackNames()[0].asString(), "onOwnerPushed");
    EXPECT_EQ(reader->getOwnerCallbackControlEvents()[0].asInt(), 64);
    ASSERT_EQ(reader->getOwnerOutletNames().size(), 1u);
    EXPECT_EQ(reader->getOwnerOutletNames()[0].asString(), "mpItem");
    // The node stored at the index of "mpItem" must be the menu item itself, the root's first
    // child.
    EXPECT_EQ(reader->getOwnerOutletNodes()[0].get(), root->getChildren()[0]);
    ASSERT_EQ(reader->getNodesWithAnimationManagers().size(), 1u);
    EXPECT_EQ(reader->getNodesWithAnimationManagers()[0].get(), root);
    reader->release();

    // Nothing of the game was asked: no member binding, no selector, only the loaded notice.
    const Calls expected = {"loaded root"};
    EXPECT_EQ(calls, expected);
}

} // namespace
