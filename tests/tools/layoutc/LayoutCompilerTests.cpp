/*
 * Exercises the layout compiler in both directions: text is parsed into a Document, checked and
 * encoded to bytes, and bytes are decoded and printed as text again. The compile and dump helpers
 * wrap these two chains, and most round-trip checks are built from them. The byte tests compare
 * exact output, the round-trip tests compare bytes before and after a dump, and the error tests
 * look at refusals and their messages. Tests share no state, but some read fixtures and game
 * layouts below folders given by the QX_TEST_FIXTURES and QX_SOURCE_ROOT macros.
 */
#include "tools/layoutc/LayoutBinary.h"
#include "tools/layoutc/LayoutClasses.h"
#include "tools/layoutc/LayoutFiles.h"
#include "tools/layoutc/LayoutText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using layoutc::Bytes;

// Runs the three steps in the order they depend on each other: checkDocument needs the parsed
// document, and encode gets a checked one. A failed step is recorded but does not stop the test,
// so a later comparison may fail as a consequence; the first message is the one to read.
Bytes compile(const std::string& text, const std::string& name = "test.layout")
{
    layoutc::Document document;
    std::string error;
    Bytes out;
    EXPECT_TRUE(layoutc::parseText(text, name, document, error)) << error;
    EXPECT_TRUE(layoutc::checkDocument(document, name, error)) << error;
    EXPECT_TRUE(layoutc::encode(document, out, error)) << error;
    return out;
}

// The reverse of compile. It needs no name, because bytes carry no source lines to report.
std::string dump(const Bytes& bytes)
{
    layoutc::Document document;
    std::string error;
    EXPECT_TRUE(layoutc::decode(bytes.data(), bytes.size(), document, error)) << error;
    return layoutc::printText(document);
}

std::vector<std::string> layoutSources()
{
    const std::string folder = std::string(QX_SOURCE_ROOT) + "/assets/layouts/";
    // listFiles gives names relative to the folder, so the folder is put in front before the files
    // can be opened.
    std::vector<std::string> files = layoutc::listFiles(folder, ".layout");
    for (std::string& file : files)
    {
        file = folder + file;
    }
    return files;
}

} // namespace

// The format's own examples: a shared misreading of reader and writer would pass a reader-only check.
TEST(LayoutCompilerBytes, IntegerCodesMatchTheFormatExamples)
{
    struct Case
    {
        bool isSigned;
        int32_t value;
        Bytes bytes;
    };
    // Signed and unsigned codes differ for the same number: 1 is 02 unsigned but 06 signed, and 02
    // read as signed is -1. Reader and writer therefore have to agree on the kind for each field.
    // Codes also vary in length, as 100 already takes two bytes.
    const Case cases[] = {
        {false, 0, {0x01}}, {false, 1, {0x02}},         {false, 2, {0x06}}, {false, 3, {0x04}},
        {false, 5, {0x0C}}, {false, 100, {0xC0, 0x14}}, {true, 0, {0x01}},  {true, 1, {0x06}},
        {true, -1, {0x02}}, {true, 2, {0x14}},          {true, -2, {0x04}},
    };
    for (const Case& c : cases)
    {
        Bytes out;
        layoutc::ByteWriter w(out);
        if (c.isSigned)
        {
            w.signedCode(c.value);
        }
        else
        {
            // The value shares one signed field for both kinds; the unsigned cases are not
            // negative, so the cast leaves them as they are.
            w.unsignedCode(static_cast<uint32_t>(c.value));
        }
        EXPECT_EQ(out, c.bytes) << (c.isSigned ? "signed " : "unsigned ") << c.value;
    }
}

TEST(LayoutCompilerBytes, PlainRootNodeIsTheTwentyOneByteDocument)
{
    const Bytes expected = {0x6E, 0x69, 0x62, 0x6C, 0x0C, 0x00, 0x02, 0x00, 0x04, 0x4E, 0x6F,
                            0x64, 0x65, 0x01, 0x02, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};
    EXPECT_EQ(compile("node Node\nend\n"), expected);
    // The header of a document that is not script-controlled.
    EXPECT_EQ(Bytes(expected.begin(), expected.begin() + 6), (Bytes{0x6E, 0x69, 0x62, 0x6C, 0x0C, 0x00}));
}

TEST(LayoutCompilerBytes, FloatsTakeTheShortestTag)
{
    struct Case
    {
        const char* text;
        Bytes bytes;
    };
    // Four common values are a tag alone, other whole numbers take tag 4 and a signed code, and
    // the rest take tag 5 and the four bytes of the float, lowest first: 1.5 is 0x3FC00000,
    // written 00 00 C0 3F. Minus zero equals 0 in a comparison but must go out raw, or its sign
    // would be lost. The form float(tag,value) sets the tag by hand: float(4,0) gives 04 01, where
    // a plain 0 gives 00.
    const Case cases[] = {
        {"0", {0x00}},
        {"1", {0x01}},
        {"-1", {0x02}},
        {"0.5", {0x03}},
        {"2", {0x04, 0x14}}, // the format's example: tag 4, signed code 14 is 2.0
        {"-0", {0x05, 0x00, 0x00, 0x00, 0x80}},
        {"1.5", {0x05, 0x00, 0x00, 0xC0, 0x3F}},
        {"float(9,0x3fc00000)", {0x09, 0x00, 0x00, 0xC0, 0x3F}},
        {"float(4,0)", {0x04, 0x01}},
    };
    for (const Case& c : cases)
    {
        const Bytes doc = compile(std::string("node Node\n  x: Float ") + c.text + "\nend\n");
        // After the cache ("Node", "x"): no sequences, auto-play -1, class 0, member type 0, no animated
        // sequences, one property, no extras; the property: type 7, name 1, platform 0, then the value.
        const Bytes prefix = {0x01, 0x02, 0x01, 0x01, 0x01, 0x02, 0x01, 0x08, 0x02, 0x00};
        // The value is found by the bytes before it, so the test does not depend on the length of
        // the header and cache.
        const auto at = std::search(doc.begin(), doc.end(), prefix.begin(), prefix.end());
        ASSERT_NE(at, doc.end()) << c.text;
        // The document's last byte comes after the property and is not part of the value.
        const Bytes value(at + static_cast<long>(prefix.size()), doc.end() - 1);
        EXPECT_EQ(value, c.bytes) << c.text;
    }
}

TEST(LayoutCompilerBytes, DecoderFollowsTheFormatsStringRule)
{
    // One cached string of length 3 holding A NUL B: the text is "A".
    const Bytes doc = {0x6E, 0x69, 0x62, 0x6C, 0x0C, 0x00, 0x02, 0x00, 0x03, 0x41,
                       0x00, 0x42, 0x01, 0x02, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};
    layoutc::Document document;
    std::string error;
    // The text ends at the NUL, yet the decoder has to step over all three bytes: stopping early
    // would read the rest of the string as the next fields.
    ASSERT_TRUE(layoutc::decode(doc.data(), doc.size(), document, error)) << error;
    EXPECT_EQ(document.root.className, "A");
}

// Text -> bytes -> text -> bytes gives the same bytes for every statement and property type.
TEST(LayoutCompilerRoundTrip, EveryFeatureRoundTrips)
{
    std::string text;
    std::string error;
    ASSERT_TRUE(layoutc::readFile(std::string(QX_TEST_FIXTURES) + "/layoutc/everything.layout", text, error))
        << error;
    const Bytes first = compile(text, "everything.layout");
    const std::string dumped = dump(first);
    // The first check shows that a dump loses nothing that reaches the bytes. The second shows
    // that the printed text is stable: printing it, compiling it and printing it again changes
    // nothing.
    EXPECT_EQ(compile(dumped, "dumped.layout"), first) << dumped;
    EXPECT_EQ(dump(compile(dumped)), dumped);
}

TEST(LayoutCompilerRoundTrip, EveryGameLayoutRoundTrips)
{
    const std::vector<std::string> files = layoutSources();
    // Without this check a wrong folder would leave the loop empty and the test would pass with
    // nothing compared.
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files)
    {
        Bytes bytes;
        std::string error;
        ASSERT_TRUE(layoutc::compileFile(file, bytes, error)) << error;
        // The bytes from compileFile are the reference. The file name passed here serves only for
        // messages.
        EXPECT_EQ(compile(dump(bytes), file), bytes) << file;
    }
}

TEST(LayoutCompilerRoundTrip, DumpKeepsForeignEncodings)
{
    // Made elsewhere: an unused cache entry first, a float 2.0 as raw bytes, an integer float of 0.
    layoutc::Document document;
    // The unused entry moves "Node" to index 1 and "x" to index 2. The dump has to carry this
    // order, or a second compile would number the strings differently.
    document.strings = {"unused", "Node", "x"};
    document.root.className = "Node";
    layoutc::Property p;
    p.type = 27;
    p.name = "x";
    layoutc::Field a;
    a.kind = 'f';
    a.f.tag = 5;
    // These are the bits of 2.0, which the compiler would write by itself as tag 4 with the code
    // for 2. The dump has to spell out the tag to keep the five-byte form.
    a.f.bits = 0x40000000;
    layoutc::Field b;
    b.kind = 'f';
    b.f.tag = 4;
    // A plain 0 would become tag 0 without a code, so this field too survives only if the dump
    // names its tag.
    b.f.code = 0;
    p.fields = {a, b};
    document.root.properties.push_back(p);
    Bytes bytes;
    std::string error;
    ASSERT_TRUE(layoutc::encode(document, bytes, error));
    EXPECT_EQ(compile(dump(bytes)), bytes) << dump(bytes);
}

// Every error names the file and the line.
TEST(LayoutCompilerErrors, NameFileAndLine)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"node Node\n  position: Position 1\nend\n", "bad.layout:2: Position takes 2 or 3 value(s), got 1"},
        {"node Node\n  x: Wobble 1\nend\n", "bad.layout:2: unknown property type 'Wobble'"},
        {"node Node\n  x: Byte 256\nend\n", "bad.layout:2: integer 256 out of range"},
        {"node Node\n  x: Float abc\nend\n", "bad.layout:2: expected a number, got 'abc'"},
        {"node Node\n  x: Text \"open\nend\n", "bad.layout:2: unterminated string"},
        {"node Node\n  x: Text unquoted\nend\n", "bad.layout:2: expected a quoted string, got 'unquoted'"},
        {"node Node\n\n  node Sprite\nend\n", "bad.layout:1: 'node' block is not closed with 'end'"},
        {"# nothing\n", "bad.layout:1: no root node"},
        {"node A\nend\nnode B\nend\n", "bad.layout:3: a document has one root node"},
        {"node A\n  member root\nend\n", "bad.layout:2: 'member' takes 2 value(s)"},
        {"node A\n  member boss mpX\nend\n", "bad.layout:2: expected one of none, root, owner or a number"},
        {"node A\n  b: ControlBlock \"on\" root touchSideways\nend\n", "bad.layout:2: unknown control event"},
        {"node A\n  animate 0\n    x: Position\n      key 0 cubicIn\n    end\n  end\nend\n",
         "bad.layout:4: easing cubicIn takes a rate or period"},
        {"node A\n  animate 0\n    x: Position\n      key 0 linear 1\n    end\n  end\nend\n",
         "bad.layout:4: a keyframe of Position takes 2 value(s), got 1"},
        {"sequence 0 \"s\" 1\n  jump 1\nend\nnode A\nend\n",
         "bad.layout:2: expected 'callback', 'sound' or 'end'"},
        {"autoplay 3\nnode A\nend\n", "bad.layout:1: auto-play sequence 3 does not exist"},
        {"node A\n  animate 4\n  end\nend\n", "bad.layout:2: sequence 4 does not exist"},
        {"sequence 0 \"a\" 1\nend\nsequence 0 \"b\" 1\nend\nnode A\nend\n",
         "bad.layout:3: sequence id 0 used twice"},
        {"node A\n  controller \"C\"\nend\n", "bad.layout:1: 'controller' needs a 'scripted' document"},
        {"node A\n  x: Text \"\\q\"\nend\n", "bad.layout:2: unknown escape"},
        {"end\n", "bad.layout:1: 'end' without a block to close"},
    };
    for (const Case& c : cases)
    {
        layoutc::Document document;
        std::string error;
        // Some faults show only in checkDocument. It runs only after a successful parse, so the
        // message of a failed parse is not replaced.
        const bool ok = layoutc::parseText(c.text, "bad.layout", document, error) &&
                        layoutc::checkDocument(document, "bad.layout", error);
        EXPECT_FALSE(ok) << c.text;
        // Only the start is compared, so an entry may leave out the end of a long message, but
        // never the file and line.
        EXPECT_EQ(error.compare(0, std::strlen(c.expected), c.expected), 0)
            << "text:\n"
            << c.text << "error: " << error << "\nexpected: " << c.expected;
    }
}

// A property the reader drops for its class is refused where it stands, so that a window cannot lose its
// panel to a size its frame never reads.
TEST(LayoutCompilerErrors, PropertyWithoutEffectOnItsClassNamesFileAndLine)
{
    const std::string path = std::string(QX_TEST_FIXTURES) + "/layoutc/nine_slice_content_size.layout";
    Bytes out;
    std::string error;
    EXPECT_FALSE(layoutc::compileFile(path, out, error));
    // The message begins with the path exactly as it was passed to compileFile, and it names the
    // property that does work on this class.
    EXPECT_EQ(error, path + ":7: 'contentSize' has no effect on Scale9Sprite (its size is 'preferedSize')");
}

TEST(LayoutCompilerErrors, PropertiesTakeEffectOnlyWhereTheirClassReadsThem)
{
    struct Case
    {
        const char* className;
        const char* property;
        bool takesEffect;
    };
    // The answer depends on the pair, not on the property alone: Node reads contentSize but
    // Scale9Sprite does not, and LabelTTF takes color while Node and ControlButton refuse it. A
    // name may carry a number after a bar, which counts too: "title|1" is read and "title|4" is
    // not. CMainMenuLayer shows that a game's own class gets an answer as well.
    const Case cases[] = {
        {"Scale9Sprite", "contentSize", false},
        {"Scale9Sprite", "blendFunc", false},
        {"Scale9Sprite", "preferedSize", true},
        {"Scale9Sprite", "insetLeft", true},
        {"Scale9Sprite", "position", true},
        {"Scale9Sprite", "color", true},
        {"Sprite", "preferedSize", false},
        {"Sprite", "displayFrame", true},
        {"Node", "color", false},
        {"Node", "contentSize", true},
        {"LabelTTF", "color", true},
        {"LabelTTF", "dimensions", true},
        {"LabelBMFont", "fontSize", false},
        {"LabelBMFont", "fntFile", true},
        {"ControlButton", "title|1", true},
        {"ControlButton", "titleColor|3", true},
        {"ControlButton", "title|4", false},
        {"ControlButton", "color", false},
        {"ControlButton", "enabled", true},
        {"ScrollView", "contentSize", true},
        {"LayerColor", "opacity", true},
        {"Layer", "opacity", false},
        {"CMainMenuLayer", "contentSize", true},
        {"CMainMenuLayer", "isTouchEnabled", true},
        {"CMainMenuLayer", "preferedSize", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(layoutc::propertyTakesEffect(c.className, c.property), c.takesEffect)
            << c.property << " on " << c.className;
    }
}

TEST(LayoutCompilerErrors, DecoderRefusesEveryTruncationAndBadIndex)
{
    std::string text;
    std::string error;
    ASSERT_TRUE(layoutc::readFile(std::string(QX_TEST_FIXTURES) + "/layoutc/everything.layout", text, error));
    const Bytes full = compile(text);
    // Each shorter length is tried, from 0 up to one byte less than the whole. A cut can fall
    // inside a string, a number or between two fields, and even the loss of the last byte must be
    // noticed.
    for (size_t length = 0; length < full.size(); ++length)
    {
        layoutc::Document document;
        EXPECT_FALSE(layoutc::decode(full.data(), length, document, error)) << length;
    }
    // A cached-string index past the cache: the root's class name refers to entry 5 of 1.
    Bytes bad = compile("node Node\nend\n");
    // In the 21-byte document of PlainRootNodeIsTheTwentyOneByteDocument, byte 15 is the class
    // index, 01 for 0. The integer table lists 0C as the code for 5. The length stays the same, so
    // only the index can be at fault.
    bad[15] = 0x0C;
    layoutc::Document document;
    EXPECT_FALSE(layoutc::decode(bad.data(), bad.size(), document, error));
    EXPECT_NE(error.find("string index"), std::string::npos) << error;
}
