/*
 * Checks pixel format conversion, the format table, and texture upload, update, filtering and text
 * rendering. The conversion and table tests are plain calls on bytes and need no GL context, while
 * the tests on the fixture first make sure that one exists. Textures and images are made with new
 * and given up with release, so a texture's GL name lives only as long as its test holds it. Two
 * things outlast a single test: the default alpha pixel format, which is set back to AUTO after
 * use, and the GL call counters, which are reset just before the calls to be counted.
 */
#include "GLCallLog.h"
#include "RenderTestContext.h"

#include "engine/core/Configuration.h"
#include "engine/platform/FontDefinition.h"
#include "engine/platform/Image.h"
#include "engine/renderer/Texture2D.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace engine;
using PF = Texture2D::PixelFormat;

namespace
{

// Runs one conversion and returns the bytes as a vector, so that callers need not care who owns
// the output. The format actually produced goes to `result`, which must not be null.
std::vector<uint8_t> convert(const std::vector<uint8_t>& in, PF from, PF to, PF* result)
{
    unsigned char* out = nullptr;
    ssize_t outLength = 0;
    *result = Texture2D::convertDataToFormat(in.data(), static_cast<ssize_t>(in.size()), from, to, &out,
                                             &outLength);
    std::vector<uint8_t> bytes(out, out + outLength);
    // For a pair it does not handle, the conversion hands back the input pointer itself, which
    // belongs to the vector `in`. Only a different pointer is a new array to be freed, and that
    // only after its bytes were copied above.
    if (out != in.data())
    {
        delete[] out;
    }
    return bytes;
}

// Reads the 16-bit pixel at the given index in the machine's own byte order. The caller makes sure
// that two bytes are there. Copying avoids reading a uint16_t through a pointer to bytes.
uint16_t half(const std::vector<uint8_t>& bytes, size_t pixel)
{
    uint16_t value = 0;
    std::memcpy(&value, bytes.data() + pixel * 2, 2);
    return value;
}

} // namespace

// Channels keep their high bits and the low ones are dropped without rounding. For FF 80 10 7F,
// RGBA4444 keeps F, 8, 1, 7, giving F817. RGB5A1 keeps 31, 16, 2 and the top bit of alpha, so
// alpha 7F ends in 0 (FC04) and alpha 80 ends in 1 (FC05). Sources without alpha come out opaque,
// and a grey value fills all three colour channels.
TEST(PixelFormatConversion, SixteenBitTargets)
{
    const struct
    {
        PF from;
        std::vector<uint8_t> pixel;
        PF to;
        uint16_t expected;
    } cases[] = {
        {PF::RGBA8888, {0xFF, 0x80, 0x10, 0x7F}, PF::RGBA4444, 0xF817},
        {PF::RGBA8888, {0xFF, 0x80, 0x10, 0x7F}, PF::RGB5A1, 0xFC04},
        {PF::RGBA8888, {0xFF, 0x80, 0x10, 0x80}, PF::RGB5A1, 0xFC05},
        {PF::RGBA8888, {0xFF, 0x80, 0x10, 0x7F}, PF::RGB565, 0xFC02},
        {PF::RGB888, {0xFF, 0x80, 0x10}, PF::RGBA4444, 0xF81F},
        {PF::RGB888, {0xFF, 0x80, 0x10}, PF::RGB5A1, 0xFC05},
        {PF::I8, {0x80}, PF::RGB565, 0x8410},
        {PF::I8, {0x80}, PF::RGBA4444, 0x888F},
        {PF::I8, {0x80}, PF::RGB5A1, 0x8421},
        {PF::AI88, {0x80, 0x7F}, PF::RGBA4444, 0x8887},
        {PF::AI88, {0x80, 0x80}, PF::RGB5A1, 0x8421},
    };
    for (const auto& c : cases)
    {
        PF result = PF::NONE;
        const std::vector<uint8_t> out = convert(c.pixel, c.from, c.to, &result);
        EXPECT_EQ(result, c.to);
        // A fatal check, because half() would read past the end of a shorter result.
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(half(out, 0), c.expected) << static_cast<int>(c.from) << " -> " << static_cast<int>(c.to);
    }
}

// Colour turns to grey by weighted sum, not by average: pure red gives 76, about 0.299 of 255, and
// white stays 255. Alpha is kept where both formats have it, is 255 where only the target has it,
// and is dropped where the target has none.
TEST(PixelFormatConversion, ByteTargetsAndGrey)
{
    const struct
    {
        PF from;
        std::vector<uint8_t> in;
        PF to;
        std::vector<uint8_t> expected;
    } cases[] = {
        {PF::RGB888, {1, 2, 3, 4, 5, 6, 7, 8, 9}, PF::RGBA8888, {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255}},
        {PF::RGB888, {255, 0, 0, 255, 255, 255}, PF::I8, {76, 255}},
        {PF::RGB888, {255, 0, 0}, PF::AI88, {76, 255}},
        {PF::RGBA8888, {1, 2, 3, 4}, PF::RGB888, {1, 2, 3}},
        {PF::RGBA8888, {1, 2, 3, 4}, PF::A8, {4}},
        {PF::RGBA8888, {255, 0, 0, 9}, PF::AI88, {76, 9}},
        {PF::I8, {7}, PF::RGBA8888, {7, 7, 7, 255}},
        {PF::I8, {7}, PF::RGB888, {7, 7, 7}},
        {PF::I8, {7}, PF::AI88, {7, 255}},
        {PF::AI88, {7, 9}, PF::RGBA8888, {7, 7, 7, 9}},
        {PF::AI88, {7, 9}, PF::RGB888, {7, 7, 7}},
        {PF::AI88, {7, 9}, PF::A8, {9}},
        {PF::AI88, {7, 9}, PF::I8, {7}},
        // A trailing partial pixel is ignored.
        {PF::RGBA8888, {1, 2, 3, 4, 5, 6}, PF::RGB888, {1, 2, 3}},
    };
    for (const auto& c : cases)
    {
        PF result = PF::NONE;
        EXPECT_EQ(convert(c.in, c.from, c.to, &result), c.expected)
            << static_cast<int>(c.from) << " -> " << static_cast<int>(c.to);
        EXPECT_EQ(result, c.to);
    }
}

// Pairs without a converter, a format paired with itself, and AUTO as target report the source
// format and hand back the input pointer and length. Callers have to compare pointers before they
// free anything.
TEST(PixelFormatConversion, UnhandledPairsReturnTheInput)
{
    const struct
    {
        PF from;
        PF to;
    } cases[] = {
        {PF::I8, PF::A8},
        {PF::RGB888, PF::A8},
        {PF::RGB565, PF::RGBA8888},
        {PF::A8, PF::RGBA8888},
        {PF::BGRA8888, PF::RGBA8888},
        {PF::RGBA8888, PF::AUTO},
        {PF::RGBA8888, PF::RGBA8888},
        {PF::RGBA8888, PF::PVRTC4},
    };
    const std::vector<uint8_t> in = {1, 2, 3, 4};
    for (const auto& c : cases)
    {
        unsigned char* out = nullptr;
        ssize_t length = 0;
        const PF result = Texture2D::convertDataToFormat(in.data(), 4, c.from, c.to, &out, &length);
        EXPECT_EQ(result, c.from);
        EXPECT_EQ(out, in.data());
        EXPECT_EQ(length, 4);
    }
}

TEST(PixelFormatTable, HoldsTheUploadableFormats)
{
    const auto& table = Texture2D::getPixelFormatInfoMap();
    // The exact size is checked, so adding a format to the table or taking one out means changing
    // this number.
    EXPECT_EQ(table.size(), 13u);
    EXPECT_EQ(table.count(PF::ETC), 0u);
    EXPECT_EQ(table.count(PF::AUTO), 0u);
    EXPECT_FALSE(table.at(PF::A8).alpha);
    EXPECT_TRUE(table.at(PF::PVRTC4A).compressed);
    EXPECT_EQ(Texture2D::getBitsPerPixelForFormat(PF::RGB888), 24u);
    // A format that has no entry counts as 0 bits instead of failing the lookup.
    EXPECT_EQ(Texture2D::getBitsPerPixelForFormat(PF::AUTO), 0u);
    EXPECT_EQ(Texture2D::getBitsPerPixelForFormat(PF::NONE), 0u);

    // The alignment is the largest of 8, 4, 2 and 1 that divides the row's bytes: 12 divides by 4
    // but not by 8, and 6 only by 2.
    EXPECT_EQ(Texture2D::unpackAlignmentForRow(9), 1);  // 3 pixels of RGB888
    EXPECT_EQ(Texture2D::unpackAlignmentForRow(12), 4); // 4 pixels of RGB888
    EXPECT_EQ(Texture2D::unpackAlignmentForRow(32), 8); // 8 pixels of RGBA8888
    EXPECT_EQ(Texture2D::unpackAlignmentForRow(6), 2);
}

// A failed assertion in SetUp keeps the test body from running, so no GL call is made without a
// context.
class Texture2DTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(qxtest::RenderTestContext::ensure()); }
};

TEST_F(Texture2DTest, UploadsAndDescribesItself)
{
    const uint8_t pixels[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithData(pixels, sizeof(pixels), PF::RGB888, 3, 1, Size(3, 1)));
    EXPECT_NE(texture->getName(), 0u);
    GLint alignment = 0;
    // The upload leaves its unpack alignment set in GL. A row of 3 RGB888 pixels is 9 bytes, which
    // only alignment 1 divides.
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 1);
    EXPECT_EQ(texture->getPixelsWide(), 3);
    EXPECT_EQ(texture->getMaxS(), 1.0f);
    EXPECT_NE(texture->getGLProgram(), nullptr);
    char expected[128];
    // The driver picks the GL name, so the expected text has to be built at run time.
    std::snprintf(expected, sizeof(expected),
                  "<Texture2D | Name = %u | Dimensions = 3 x 1 | Coordinates = (1.00, 1.00)>",
                  texture->getName());
    EXPECT_EQ(texture->getDescription(), expected);
    texture->release();
}

TEST_F(Texture2DTest, RefusesWhatCannotBeUploaded)
{
    // Sixteen bytes are a quarter of the 64 that 4 x 4 texels of RGBA8888 take.
    const uint8_t pixels[16] = {};
    auto* texture = new Texture2D();
    // No ETC entry in the table.
    EXPECT_FALSE(texture->initWithData(pixels, sizeof(pixels), PF::ETC, 4, 4, Size(4, 4)));
    // Too few bytes for the size would make GL read past the buffer.
    EXPECT_FALSE(texture->initWithData(pixels, sizeof(pixels), PF::RGBA8888, 4, 4, Size(4, 4)));
    EXPECT_FALSE(texture->initWithMipmaps(nullptr, 0, PF::RGBA8888, 1, 1));
    // After three refused uploads the same object still has no GL name, and so there is nothing
    // for an update to write to.
    EXPECT_EQ(texture->getName(), 0u);
    EXPECT_FALSE(texture->updateWithData(pixels, 0, 0, 1, 1));
    texture->release();
}

TEST_F(Texture2DTest, UpdateStaysInsideTheTexture)
{
    std::vector<uint8_t> pixels(4 * 4 * 4, 0);
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), PF::RGBA8888, 4, 4,
                                      Size(4, 4)));
    EXPECT_TRUE(texture->updateWithData(pixels.data(), 2, 2, 2, 2));
    // Starting at 3 with a width of 2 ends at 5, past the 4 texels there are. The update above
    // ends exactly at 4 and is still allowed.
    EXPECT_FALSE(texture->updateWithData(pixels.data(), 3, 3, 2, 2));
    texture->release();
}

// Commands know a texture by its GL name only; a name given again after its texture went must not read as
// the old texture's content.
TEST_F(Texture2DTest, ContentVersionsFollowTheTextureHoldingAName)
{
    const uint8_t pixels[4] = {1, 2, 3, 4};
    auto* first = new Texture2D();
    ASSERT_TRUE(first->initWithData(pixels, sizeof(pixels), PF::RGBA8888, 1, 1, Size(1, 1)));
    const GLuint name = first->getName();
    const uint32_t firstVersion = first->getContentVersion();
    // Zero is kept for names that no living texture holds, so a real version must differ from it.
    EXPECT_NE(firstVersion, 0u);
    EXPECT_EQ(Texture2D::getContentVersionOf(name), firstVersion);
    // The bytes are the same as before, yet the version changes: it counts writes and does not
    // compare content.
    ASSERT_TRUE(first->updateWithData(pixels, 0, 0, 1, 1));
    EXPECT_NE(first->getContentVersion(), firstVersion);
    EXPECT_EQ(Texture2D::getContentVersionOf(name), first->getContentVersion());
    // Kept now, as the texture must not be touched after its release.
    const uint32_t lastOfFirst = first->getContentVersion();
    first->release();
    EXPECT_EQ(Texture2D::getContentVersionOf(name), 0u);

    // The driver hands freed names out again: whichever name the next texture gets, its version is new.
    auto* second = new Texture2D();
    ASSERT_TRUE(second->initWithData(pixels, sizeof(pixels), PF::RGBA8888, 1, 1, Size(1, 1)));
    EXPECT_EQ(Texture2D::getContentVersionOf(second->getName()), second->getContentVersion());
    EXPECT_NE(second->getContentVersion(), firstVersion);
    EXPECT_NE(second->getContentVersion(), lastOfFirst);
    // Made again in place, it lets its old name go.
    const GLuint oldName = second->getName();
    ASSERT_TRUE(second->initWithData(pixels, sizeof(pixels), PF::RGBA8888, 1, 1, Size(1, 1)));
    // The driver may hand out the same name again, and then the old name is rightly still in use.
    // Only a different name can be checked as let go.
    if (second->getName() != oldName)
    {
        EXPECT_EQ(Texture2D::getContentVersionOf(oldName), 0u);
    }
    EXPECT_EQ(Texture2D::getContentVersionOf(second->getName()), second->getContentVersion());
    second->release();
    EXPECT_EQ(Texture2D::getContentVersionOf(0), 0u);
    EXPECT_EQ(Texture2D::getContentVersionOf(0xFFFFFFF0u), 0u);
}

TEST_F(Texture2DTest, FilterChangesReachGLOnce)
{
    const uint8_t pixels[4] = {};
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithData(pixels, sizeof(pixels), PF::RGBA8888, 1, 1, Size(1, 1)));
    // Clears what the upload itself may have counted, so that only the filter changes below
    // remain.
    qxtest::glCalls().reset();
    texture->setAliasTexParameters();
    // One change takes two calls, for the minifying and the magnifying filter. Asking for the same
    // filter again adds none, and switching back brings the total to 4.
    EXPECT_EQ(qxtest::glCalls().texParameteri, 2);
    texture->setAliasTexParameters();
    EXPECT_EQ(qxtest::glCalls().texParameteri, 2);
    texture->setAntiAliasTexParameters();
    EXPECT_EQ(qxtest::glCalls().texParameteri, 4);
    texture->release();

    auto* empty = new Texture2D();
    qxtest::glCalls().reset();
    // Without a GL name the choice is only remembered in the object and nothing is sent to GL.
    empty->setAliasTexParameters();
    EXPECT_FALSE(empty->isAntialiased());
    EXPECT_EQ(qxtest::glCalls().texParameteri, 0);
    empty->release();
}

TEST_F(Texture2DTest, ImagesUploadInTheDefaultFormat)
{
    const uint8_t pixels[8] = {0xFF, 0x80, 0x10, 0x7F, 1, 2, 3, 4};
    auto* image = new Image();
    ASSERT_TRUE(image->initWithRawData(pixels, sizeof(pixels), 2, 1, 8, true));

    Texture2D::setDefaultAlphaPixelFormat(PF::RGBA4444);
    auto* texture = new Texture2D();
    // Not a fatal check, so that a failure here still reaches the line that sets the shared
    // default back to AUTO.
    EXPECT_TRUE(texture->initWithImage(image));
    EXPECT_EQ(texture->getPixelFormat(), PF::RGBA4444);
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    texture->release();
    Texture2D::setDefaultAlphaPixelFormat(PF::AUTO);

    auto* own = new Texture2D();
    EXPECT_TRUE(own->initWithImage(image));
    // With AUTO the image's own format is kept, whereas the same image was converted to RGBA4444
    // above.
    EXPECT_EQ(own->getPixelFormat(), PF::RGBA8888);
    own->release();
    image->release();

    auto* none = new Texture2D();
    EXPECT_FALSE(none->initWithImage(nullptr));
    none->release();
}

TEST_F(Texture2DTest, ImagesBeyondTheMaximumSizeAreRefused)
{
    // One texel over the limit in width, with a height of 1 to keep the buffer small. The image
    // itself accepts this size; it is the texture that refuses it.
    const int tooWide = Configuration::getInstance()->getMaxTextureSize() + 1;
    std::vector<uint8_t> pixels(static_cast<size_t>(tooWide) * 4, 0);
    auto* image = new Image();
    ASSERT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), tooWide, 1, 8));
    auto* texture = new Texture2D();
    EXPECT_FALSE(texture->initWithImage(image));
    EXPECT_EQ(texture->getName(), 0u);
    texture->release();
    image->release();
}

TEST_F(Texture2DTest, TextRendersIntoATexture)
{
    FontDefinition definition;
    definition._fontName = "Arial";
    definition._fontSize = 20;
    auto* texture = new Texture2D();
    // Empty and null text are both refused, and the same object can still be given real text
    // afterwards.
    EXPECT_FALSE(texture->initWithString("", definition));
    EXPECT_FALSE(texture->initWithString(nullptr, definition));

    Texture2D::setDefaultAlphaPixelFormat(PF::RGBA4444);
    ASSERT_TRUE(texture->initWithString("Hi", definition));
    Texture2D::setDefaultAlphaPixelFormat(PF::AUTO);
    EXPECT_NE(texture->getName(), 0u);
    EXPECT_GT(texture->getPixelsWide(), 0);
    EXPECT_EQ(texture->getPixelFormat(), PF::RGBA4444);
    EXPECT_TRUE(texture->hasPremultipliedAlpha());

    // The cast forces in an alignment value of 7, which is refused although the text and font
    // worked just before.
    definition._vertAlignment = static_cast<TextVAlignment>(7);
    EXPECT_FALSE(texture->initWithString("Hi", definition));
    texture->release();
}
