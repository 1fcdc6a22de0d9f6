/*
 * Feeds small scripts to the art script interpreter and compares single pixels of the resulting
 * images with colours worked out by hand. Most tests load text with loadText and fetch an image
 * through imageNamed; one goes through loadFile to cover includes, and the last one loads faulty
 * scripts and checks the message. Each test builds its own ArtScript, and a load that should
 * succeed is asserted, so that no pixel is read after a failed one.
 */
#include "tools/art/ArtScript.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/HeadlessApp.h"

namespace
{

using tools::ArtScript;
using tools::Rgba;

const Rgba kRed{255, 0, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kClear{0, 0, 0, 0};

// An unknown name records a failure and returns an empty static image, because a reference to a
// local one would dangle. ADD_FAILURE does not stop the test, so the caller runs on with that
// image.
const tools::Image& imageNamed(const ArtScript& script, const std::string& name)
{
    for (const auto& n : script.images())
        if (n.name == name)
            return n.image;
    static const tools::Image none;
    ADD_FAILURE() << "no image " << name;
    return none;
}

TEST(ArtScript, GridsAreStampedWithTheirLettersRecolouredAndFlipped)
{
    ArtScript script;
    std::string error;
    ASSERT_TRUE(script.loadText("color r #ff0000\ncolor b #0000ff\n"
                                "grid g 3 2\nrb.\n..r\nend\n"
                                "image plain.png 3 2\n  use g\nend\n"
                                "image flipped.png 4 3\n  use g at 1 1 flipx map r=b b=#00ff00\nend\n",
                                "t.art", error))
        << error;
    const tools::Image& plain = imageNamed(script, "plain.png");
    ASSERT_EQ(plain.width(), 3);
    EXPECT_EQ(plain.at(0, 0), kRed);
    EXPECT_EQ(plain.at(1, 0), kBlue);
    EXPECT_EQ(plain.at(2, 0), kClear);
    EXPECT_EQ(plain.at(2, 1), kRed);

    // Flipped left to right and moved by (1, 1); r drawn in blue, b in green.
    const tools::Image& flipped = imageNamed(script, "flipped.png");
    // Row "rb." mirrors to ".br" and lands at x 1 to 3, so r sits at x = 3. It comes out blue and
    // not green: the map is applied once per letter, and r=b does not run on into b=#00ff00.
    EXPECT_EQ(flipped.at(3, 1), kBlue);
    EXPECT_EQ(flipped.at(2, 1), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(flipped.at(1, 2), kBlue);
    EXPECT_EQ(flipped.at(0, 0), kClear);
}

TEST(ArtScript, DrawingCommandsClipAtTheEdgesAndScaleLast)
{
    ArtScript script;
    std::string error;
    ASSERT_TRUE(script.loadText("image a.png 4 4\n  rect -100 -100 102 1000 #ff0000\n"
                                "  circle 3 3 16000 #0000ff\n  line -5 0 50 0 #00ff00\n  scale 2\nend\n",
                                "t.art", error))
        << error;
    const tools::Image& a = imageNamed(script, "a.png");
    ASSERT_EQ(a.width(), 8);
    // The rectangle spans x -100 to 1, the huge circle then paints the whole picture blue, and the
    // line turns row 0 green. Later commands cover earlier ones.
    EXPECT_EQ(a.at(0, 0), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(a.at(7, 7), kBlue);
    EXPECT_EQ(a.at(6, 6), a.at(7, 7)); // each source pixel becomes a 2 x 2 block

    // Up to 16: the program's 32-pixel icon at 512.
    ASSERT_TRUE(script.loadText("image b.png 2 1\n  dot 1 0 #0000ff\n  scale 16\nend\n", "t.art", error))
        << error;
    const tools::Image& b = imageNamed(script, "b.png");
    ASSERT_EQ(b.width(), 32);
    ASSERT_EQ(b.height(), 16);
    // At scale 16 source column 0 fills x 0 to 15 and column 1 fills x 16 to 31, so these points
    // lie on both sides of the seam.
    EXPECT_EQ(b.at(15, 15), kClear);
    EXPECT_EQ(b.at(16, 0), kBlue);
    EXPECT_EQ(b.at(31, 15), kBlue);
}

TEST(ArtScript, OutlineRingsTheShapeAndShadeLightsItFromTheTopLeft)
{
    ArtScript script;
    std::string error;
    ASSERT_TRUE(script.loadText("image a.png 7 7\n  rect 2 2 3 3 #808080\n  shade\n  outline #000001\nend\n",
                                "t.art", error))
        << error;
    const tools::Image& a = imageNamed(script, "a.png");
    EXPECT_EQ(a.at(1, 3), (Rgba{0, 0, 1, 255}));
    EXPECT_EQ(a.at(3, 1), (Rgba{0, 0, 1, 255}));
    EXPECT_EQ(a.at(1, 1), kClear); // diagonal neighbours stay open: a rounded rim
    EXPECT_EQ(a.at(3, 3), (Rgba{128, 128, 128, 255}));
    // The rectangle covers 2 to 4 both ways, so these are its opposite corners. Only the direction
    // of the change is checked, not its strength.
    EXPECT_GT(a.at(2, 2).r, 128);
    EXPECT_LT(a.at(4, 4).r, 128);
}

TEST(ArtScript, ACharacterHasTwelveFramesInTheGamesRowOrder)
{
    // The body: a distinct colour per facing, a mark on the left for the walking pose.
    std::string text = "color u #0000ff\ncolor r #ff0000\ncolor d #00ff00\ncolor w #ffffff\n";
    for (const char* dir : {"up", "right", "down"})
    {
        // Each facing is drawn with its own letter: up stands as "uu" and walks as "wu", so a
        // white pixel tells the walking pose and which way round it is.
        const char c = dir[0] == 'u' ? 'u' : dir[0] == 'r' ? 'r' : 'd';
        text += std::string("grid b_") + dir + " 2 1\n" + c + c + "\nend\n";
        text += std::string("grid b_") + dir + "_walk 2 1\nw" + c + "\nend\n";
    }
    ArtScript script;
    std::string error;
    ASSERT_TRUE(script.loadText(text + "character 7 body=b\n", "t.art", error)) << error;
    // Four rows of three steps, although only three facings have grids. Names count the row first,
    // then the step.
    ASSERT_EQ(script.images().size(), 12u);
    EXPECT_EQ(script.images()[0].name, "chara_7_0_0.png");
    EXPECT_EQ(script.images()[11].name, "chara_7_3_2.png");
    const Rgba white{255, 255, 255, 255}, red{255, 0, 0, 255};
    // Row 0 up: step 0 strides, step 1 stands, step 2 strides on the other foot (mirrored).
    EXPECT_EQ(imageNamed(script, "chara_7_0_0.png").at(0, 0), white);
    EXPECT_EQ(imageNamed(script, "chara_7_0_1.png").at(0, 0), kBlue);
    EXPECT_EQ(imageNamed(script, "chara_7_0_2.png").at(1, 0), white);
    // Row 1 right, row 2 left is row 1 mirrored, row 3 down.
    EXPECT_EQ(imageNamed(script, "chara_7_1_0.png").at(0, 0), white);
    EXPECT_EQ(imageNamed(script, "chara_7_2_0.png").at(1, 0), white);
    EXPECT_EQ(imageNamed(script, "chara_7_2_1.png").at(0, 0), red);
    EXPECT_EQ(imageNamed(script, "chara_7_3_1.png").at(0, 0), (Rgba{0, 255, 0, 255}));
}

TEST(ArtScript, IncludesResolveBesideTheIncludingFile)
{
    qxtest::TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    // The temporary stream closes at the end of its statement, so the text is on disk before
    // loadFile opens it.
    std::ofstream(folder.path() + "palette.art") << "color r #ff0000\n";
    std::ofstream(folder.path() + "main.art") << "include palette.art\nimage a.png 1 1\n  dot 0 0 r\nend\n";
    ArtScript script;
    std::string error;
    ASSERT_TRUE(script.loadFile(folder.path() + "main.art", error)) << error;
    EXPECT_EQ(imageNamed(script, "a.png").at(0, 0), kRed);
    EXPECT_EQ(script.filesRead().size(), 2u);
}

TEST(ArtScript, FaultsNameTheFileAndLine)
{
    const struct
    {
        const char* text;
        const char* where;
        const char* why;
    } cases[] = {
        {"color r #ff00\n", "t.art:1:", "color LETTER"},
        {"\ngrid g 3 1\nab\nend\n", "t.art:3:", "2 wide"},
        {"grid g 2 2\nab\nend\n", "t.art:1:", "1 rows"},
        {"grid g 2 1\nab\n", "t.art:1:", "no end"},
        {"image a.png 2 2\n  use nothing\nend\n", "t.art:2:", "unknown grid"},
        {"grid g 1 1\nz\nend\nimage a.png 1 1\n  use g\nend\n", "t.art:5:", "unknown colour letter 'z'"},
        {"image a.png 2 2\n  rect 0 0 1\nend\n", "t.art:2:", "bad drawing command"},
        {"image a.png 2 2\n  fill q\nend\n", "t.art:2:", "bad drawing command"},
        {"image a.png 0 2\nend\n", "t.art:1:", "image NAME"},
        {"image a.png 4096 4096\n  scale 2\nend\n", "t.art:1:", "larger than"},
        {"image a.png 2 2\n  scale 17\nend\n", "t.art:2:", "bad drawing command"},
        {"character 3 hair=x\n", "t.art:1:", "body="},
        {"character 3 body=none\n", "t.art:1:", "no grid none_up"},
        {"include /nonexistent/x.art\n", "t.art:1:", "cannot read"},
        {"include /dev/zero\n", "t.art:1:", "cannot read"},
        {"paint 1 2\n", "t.art:1:", "unknown statement"},
    };
    for (const auto& c : cases)
    {
        ArtScript script;
        std::string error;
        EXPECT_FALSE(script.loadText(c.text, "t.art", error)) << c.text;
        // rfind from position 0 can match only at the start, so the message must begin with the
        // file and line.
        EXPECT_EQ(error.rfind(c.where, 0), 0u) << c.text << " -> " << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.text << " -> " << error;
    }
}

} // namespace
