/*
 * Builds compiled layout documents in memory with LBWriter, saves some of them as files, and
 * checks how a document that names another one through an LBFile node is put together. The outer
 * document goes straight to read() or is opened by name, and the reader then looks up the nested
 * name in the search paths. Results are judged from the node tree and from the ordered call log of
 * TestLayout. The file lookup is process-wide state, so the fixture swaps it before a test and
 * puts it back afterwards.
 */
#include "LayoutReaderTestSupport.h"

#include "engine/core/__Array.h"
#include "engine/layoutreader/LBAnimationManager.h"
#include "engine/layoutreader/LBFile.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Layer.h"
#include "engine/scene/MenuItem.h"
#include "support/HeadlessApp.h"

#include <fstream>

using namespace lbtest;

namespace
{

// Documents written into a temporary folder that is the only search path while the test runs.
class NestedLayoutTest : public LayoutReaderTest
{
protected:
    // The old paths are saved before they are replaced, and the lookup cache is purged so that a
    // name resolved by an earlier test can't answer for a file in this folder.
    void SetUp() override
    {
        LayoutReaderTest::SetUp();
        engine::FileUtils* files = engine::FileUtils::getInstance();
        savedPaths = files->getSearchPaths();
        files->setSearchPaths({folder.path()});
        files->purgeCachedEntries();
    }
    // Restores the paths before the second purge, so nothing found in the temporary folder stays
    // cached for later tests. The base fixture is torn down last, the reverse of SetUp.
    void TearDown() override
    {
        engine::FileUtils::getInstance()->setSearchPaths(savedPaths);
        engine::FileUtils::getInstance()->purgeCachedEntries();
        LayoutReaderTest::TearDown();
    }

    // Joins folder and name without a separator, so folder.path() has to end with one. The stream
    // closes on return, which flushes the bytes before a reader opens the file.
    void writeFile(const std::string& name, const LBWriter::Bytes& bytes)
    {
        std::ofstream out(folder.path() + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // An inner document: a Layer root declaring the extra property "speed", animated by its own auto-play.
    LBWriter::Bytes innerDocument()
    {
        LBWriter w;
        // One sequence: length 1, name, id 0, no follow-up (-1), then zero callback and zero sound
        // keyframes. The s(0) after it selects sequence 0 for auto-play.
        w.u(1).f(1.0f).str("inner").u(0).s(-1).u(0).u(0);
        w.s(0);
        w.nodeHeader("Layer");
        // One animated sequence (id 0) with one property: opacity, value type 12, a single
        // keyframe at time 0 holding 77. The stored opacity below is 200, so reading back 77
        // proves that auto-play ran.
        w.u(1).u(0).u(1).str("opacity").u(12).u(1).f(0).u(1).byte(77);
        // One regular property, then one extra one. The counts must match the prop() calls that
        // follow, because the reader takes them as the layout of the stream.
        w.u(1).u(1);
        w.prop(12, "opacity").byte(200);
        w.prop(7, "speed").f(1);
        w.u(0);
        return w.finish();
    }

    qxtest::TemporaryFolder folder;
    std::vector<std::string> savedPaths;
};

// Checks which placeholder properties survive the swap: position and tag move to the inner root,
// while visible=false does not.
TEST_F(NestedLayoutTest, ANestedRootTakesThePlaceholdersPlace)
{
    writeFile("CInner.lbin", innerDocument());
    LBWriter w;
    w.u(0).s(-1);
    w.nodeHeader("Node").u(0).u(0).u(0).u(1);
    w.nodeHeader("LBFile", 1, "mpInner").u(0);
    // Four regular properties (position, tag, visible, lbFile) and two extra ones (speed, other).
    w.u(4).u(2);
    w.prop(0, "position").f(5).f(6).u(0);
    w.prop(6, "tag").s(42);
    w.prop(9, "visible").boolean(false);
    w.prop(23, "lbFile").str("CInner.lb"); // the extension is replaced
    w.prop(7, "speed").f(4);               // declared by the inner root
    w.prop(7, "other").f(5);               // not declared: decoded, not applied
    w.u(0);
    engine::Node* root = read(w.finish());
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 1u);
    engine::Node* inner = root->getChildren()[0];
    EXPECT_NE(dynamic_cast<engine::Layer*>(inner), nullptr);
    EXPECT_EQ(inner->getPosition().x, 5);
    EXPECT_EQ(inner->getTag(), 42);
    // The placeholder was stored as invisible, yet the inner root keeps its own visibility.
    EXPECT_TRUE(inner->isVisible());
    EXPECT_EQ(inner->getOpacity(), 77); // its own auto-play ran
    auto* innerManager = dynamic_cast<layoutreader::LBAnimationManager*>(inner->getUserObject());
    ASSERT_NE(innerManager, nullptr);
    // Each document has its own manager, kept as the user object of its root. The inner one must
    // point at the inner root and differ from the outer one.
    EXPECT_EQ(innerManager->getRootNode(), inner);
    EXPECT_NE(innerManager, root->getUserObject());
}

// A nested document that can't be loaded must not fail the outer read: the LBFile node stays in
// the tree as an ordinary child.
TEST_F(NestedLayoutTest, AMissingOrBrokenNestedDocumentLeavesThePlaceholder)
{
    // Five bytes and nothing more, so the file is found but its content ends before any node
    // record.
    writeFile("CBroken.lbin", LBWriter::Bytes{'n', 'i', 'b', 'l', 0x0C});
    for (const char* name : {"CMissing", "CBroken", "../CInner"})
    {
        LBWriter w;
        w.u(0).s(-1);
        w.nodeHeader("Node").u(0).u(0).u(0).u(1);
        w.nodeHeader("LBFile").u(0).u(1).u(0);
        w.prop(23, "lbFile").str(name);
        w.u(0);
        engine::Node* root = read(w.finish());
        ASSERT_NE(root, nullptr) << name;
        ASSERT_EQ(root->getChildrenCount(), 1u);
        EXPECT_NE(dynamic_cast<layoutreader::LBFile*>(root->getChildren()[0]), nullptr) << name;
    }
}

// The document holds two LBFile children that both name the document itself. Without a limit the
// recursion would never end, and the number of copies would double at each level.
TEST_F(NestedLayoutTest, ADocumentThatNestsItselfStopsAtTheDepthLimit)
{
    LBWriter w;
    w.u(0).s(-1);
    w.nodeHeader("Node").u(0).u(0).u(0).u(2);
    for (int i = 0; i < 2; ++i)
    {
        w.nodeHeader("LBFile").u(0).u(1).u(0);
        w.prop(23, "lbFile").str("CSelf");
        w.u(0);
    }
    // Written before the read, since the nested name is looked up in the folder while the outer
    // document is being parsed.
    writeFile("CSelf.lbin", w.finish());
    auto* reader = new layoutreader::LBReader(library);
    engine::Node* root = reader->readNodeGraphFromFile("CSelf");
    reader->release();
    ASSERT_NE(root, nullptr);
    int depth = 0;
    // Follows the first child down and counts the steps. The bound is one above the limit, which
    // leaves room for the unexpanded placeholder under the deepest document.
    for (engine::Node* node = root; node->getChildrenCount() > 0; node = node->getChildren()[0])
    {
        ++depth;
    }
    EXPECT_LE(depth, layoutreader::LBReader::MAX_NESTED_DOCUMENTS_DEPTH + 1);
}

// The same file is opened by bare name and by full file name, with a new reader for each read. The
// roots are used after their reader is released, so they must not depend on it.
TEST_F(NestedLayoutTest, ReadFromFileAppendsTheExtension)
{
    writeFile("CTalkWindow.lbin", innerDocument());
    auto* reader = new layoutreader::LBReader(library);
    engine::Node* byClass = reader->readNodeGraphFromFile("CTalkWindow");
    reader->release();
    ASSERT_NE(byClass, nullptr);
    reader = new layoutreader::LBReader(library);
    engine::Node* byFile = reader->readNodeGraphFromFile("CTalkWindow.lbin");
    reader->release();
    EXPECT_NE(byFile, nullptr);
    // The root declared an extra property, yet after the read its user object is its manager.
    EXPECT_NE(dynamic_cast<layoutreader::LBAnimationManager*>(byClass->getUserObject()), nullptr);
}

// TestLayout logs the custom properties it receives, which makes both the filter and the order
// visible.
TEST_F(NestedLayoutTest, OnlyExtraPropertiesTheNestedRootDeclaredReachIt)
{
    LBWriter inner;
    inner.u(0).s(-1);
    // No sequences, no regular properties and one extra property, so "speed" is the one name this
    // root declares.
    inner.nodeHeader("TestLayout").u(0).u(0).u(1);
    inner.prop(7, "speed").f(1);
    inner.u(0);
    writeFile("CDeclared.lbin", inner.finish());

    LBWriter w;
    w.u(0).s(-1);
    w.nodeHeader("Node").u(0).u(0).u(0).u(1);
    w.nodeHeader("LBFile").u(0).u(1).u(2);
    w.prop(23, "lbFile").str("CDeclared");
    w.prop(7, "speed").f(4);
    w.prop(7, "other").f(5);
    w.u(0);
    engine::Node* root = read(w.finish());
    ASSERT_NE(root, nullptr);
    EXPECT_NE(dynamic_cast<TestLayout*>(root->getChildren()[0]), nullptr);
    // The inner document is finished first, with its own speed of 1 and the loaded notice. The
    // placeholder's value 4 is applied afterwards and wins, and "other" leaves no entry.
    const Calls expected = {"custom speed=1.0000000", "loaded root", "custom speed=4.0000000"};
    EXPECT_EQ(calls, expected);
}

// The selector is looked up while the item's properties are read, so its entry comes before the
// root's loaded notice. Nothing answers for the name, and the item must still be created.
TEST_F(LayoutReaderTest, AnUnresolvedBlockLeavesTheMenuItemWithoutACallback)
{
    LBWriter w;
    w.u(0).s(-1);
    w.nodeHeader("TestLayout").u(0).u(0).u(0).u(1);
    w.nodeHeader("MenuItemImage").u(0).u(1).u(0);
    w.prop(21, "block").str("onUnknownButtonPushed").u(1);
    w.u(0);
    engine::Node* root = read(w.finish());
    ASSERT_NE(root, nullptr);
    auto* item = dynamic_cast<engine::MenuItemImage*>(root->getChildren()[0]);
    ASSERT_NE(item, nullptr);
    // Activating an item without a callback must neither crash nor add an entry to the log.
    item->activate();
    const Calls expected = {"menu selector onUnknownButtonPushed", "loaded root"};
    EXPECT_EQ(calls, expected);
}

} // namespace
