/*
 * Checks what Device reports and produces on Linux: screen density, accelerometer samples, and
 * text drawn into bitmaps, along with the relay for controller connections. The accelerometer
 * tests need a running headless app, because samples travel from the dispatcher through the
 * director's event dispatcher to a listener that records them. The text tests run without an app:
 * they take sizes from TextRasterizer::measure as the yardstick and read the returned RGBA bytes
 * directly. Several of the objects used here are process-wide, so tests put back what they change.
 */
#include "support/HeadlessApp.h"

#include "engine/core/EventListenerAcceleration.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/AccelerometerDispatcher.h"
#include "engine/platform/Device.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/platform/linux/TextRasterizer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using engine::Device;

TEST(DeviceTest, DensityIsComputedOnceFromScaleAndIdiom)
{
    // Idiom and scale have to be set before the first getDPI() of the process. Since that answer
    // is kept, an earlier call under other settings would make both expectations fail.
    engine::PlatformSettings::setIdiom(engine::PlatformSettings::Idiom::Phone);
    engine::PlatformSettings::setScreenScale(3.0f);
    EXPECT_EQ(Device::getDPI(), 489);
    engine::PlatformSettings::setScreenScale(2.0f);
    EXPECT_EQ(Device::getDPI(), 489) << "the first answer is kept";
    engine::PlatformSettings::reset();
}

// Records accelerometer events as plain values: the listener copies x, y and z out of the event
// instead of keeping its pointer, so samples can be examined after dispatch has returned.
class AccelerometerTest : public qxtest::HeadlessAppTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first so that the headless app is in place before the director is
        // asked for its dispatcher.
        HeadlessAppTest::SetUp();
        listener = engine::EventListenerAcceleration::create(
            [this](engine::Acceleration* a, engine::Event*) { samples.push_back({a->x, a->y, a->z}); });
        // A fixed-priority listener is tied to no scene node, so nothing removes it along with a
        // scene; TearDown has to do it.
        engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }
    void TearDown() override
    {
        // The listener's callback captures this fixture, so it is removed before the fixture and
        // its app go away.
        engine::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        // The switch belongs to Device, not to the fixture. Left on, it would break a later test
        // that expects samples to be dropped at first.
        Device::setAccelerometerEnabled(false);
        HeadlessAppTest::TearDown();
    }

    struct Sample
    {
        double x, y, z;
    };
    std::vector<Sample> samples;
    engine::EventListenerAcceleration* listener = nullptr;
};

TEST_F(AccelerometerTest, SamplesAreReorientedAndDeliveredOnlyWhileEnabled)
{
    using Orientation = AccelerometerDispatcher::Orientation;
    AccelerometerDispatcher* dispatcher = AccelerometerDispatcher::sharedAccelerometerDispather();
    // Sent while the accelerometer is still off: the sample must be dropped, not queued for when
    // it is enabled.
    dispatcher->accelerometer(0.1, -0.9, 0.2, 1.0);
    EXPECT_TRUE(samples.empty());

    Device::setAccelerometerEnabled(true);
    Device::setAccelerometerInterval(0.05f);
    // The expected value is the float nearest 0.05 widened to double, which differs from the
    // double 0.05; writing 0.05 without the suffix would fail.
    EXPECT_DOUBLE_EQ(dispatcher->getAccelerometerInterval(), 0.05f);
    struct Case
    {
        Orientation orientation;
        Sample expected;
    };
    // From the raw sample (x, y) = (0.1, -0.9), upside down expects (-y, -x), landscape right (-y,
    // x) and landscape left (y, -x), while z passes through. The value 9 matches none of the named
    // orientations and must leave the sample unrotated, like portrait.
    const Case cases[] = {
        {Orientation::Portrait, {0.1, -0.9, 0.2}},
        {Orientation::PortraitUpsideDown, {0.9, -0.1, 0.2}},
        {Orientation::LandscapeRight, {0.9, 0.1, 0.2}},
        {Orientation::LandscapeLeft, {-0.9, -0.1, 0.2}},
        {static_cast<Orientation>(9), {0.1, -0.9, 0.2}},
    };
    for (const Case& c : cases)
    {
        // Emptied for each row so that the count of one below also catches a sample delivered
        // twice.
        samples.clear();
        dispatcher->accelerometer(0.1, -0.9, 0.2, 2.0, c.orientation);
        ASSERT_EQ(samples.size(), 1u);
        EXPECT_DOUBLE_EQ(samples[0].x, c.expected.x);
        EXPECT_DOUBLE_EQ(samples[0].y, c.expected.y);
        EXPECT_DOUBLE_EQ(samples[0].z, c.expected.z);
    }
}

TEST(ControllerHandlerTest, RelaysConnectAndDisconnect)
{
    std::vector<std::string> calls;
    // Only the address of pad matters: it stands for a controller whose identity must survive the
    // relay.
    int pad = 0;
    auto* handler = GCControllerConnectionEventHandler::getInstance();
    handler->onControllerConnected(&pad); // nothing registered yet
    handler->observerConnection([&](void* c) { calls.push_back(c == &pad ? "connected" : "?"); },
                                [&](void* c) { calls.push_back(c == &pad ? "disconnected" : "?"); });
    handler->onControllerConnected(&pad);
    handler->onControllerDisconnected(&pad);
    // The callbacks refer to calls and pad by reference, so the singleton that was given them is
    // destroyed before those locals go out of scope.
    GCControllerConnectionEventHandler::destroyInstance();
    EXPECT_EQ(calls, (std::vector<std::string>{"connected", "disconnected"}));
}

// Rows of the bitmap that hold any ink (alpha above 0), as [first, last]; {-1, -1} for none.
std::pair<int, int> inkRows(const engine::Data& data, int width, int height)
{
    int first = -1;
    int last = -1;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // Four bytes per pixel with alpha last: at width 200, the pixel x = 5, y = 2 has its
            // alpha at (2 * 200 + 5) * 4 + 3 = 1623.
            if (data.getBytes()[(static_cast<size_t>(y) * width + x) * 4 + 3] != 0)
            {
                first = first < 0 ? y : first;
                last = y;
                // One inked pixel settles the row, so the rest of it need not be read.
                break;
            }
        }
    }
    return {first, last};
}

// The horizontal counterpart of inkRows, with a different answer for a blank bitmap: {width, -1}.
// It cannot stop at the first inked pixel of a row, because the rightmost one is wanted too.
std::pair<int, int> inkColumns(const engine::Data& data, int width, int height)
{
    int first = width;
    int last = -1;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            if (data.getBytes()[(static_cast<size_t>(y) * width + x) * 4 + 3] != 0)
            {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    return {first, last};
}

class TextBitmapTest : public ::testing::Test
{
protected:
    // A dimension of 0 leaves that side unbounded, so font() lets the text set its own size and
    // font(80, 0) fixes the width only. Pure red lets the pixel test demand zero green and blue.
    engine::FontDefinition font(float width = 0, float height = 0)
    {
        engine::FontDefinition definition;
        definition._fontName = "DejaVu Sans";
        definition._fontSize = 24;
        definition._dimensions = engine::Size(width, height);
        definition._fontFillColor = engine::Color3B(255, 0, 0);
        return definition;
    }
    // Carries over only text, font name and size. Box, colour and stroke stay out, so measuring
    // gives the bare size of the text.
    engine::TextRasterizer::Request request(const char* text, const engine::FontDefinition& definition)
    {
        engine::TextRasterizer::Request r;
        r.text = text;
        r.fontName = definition._fontName;
        r.fontSize = definition._fontSize;
        return r;
    }
};

TEST_F(TextBitmapTest, UnboundedTextIsExactlyItsMeasuredSizePlusTheStroke)
{
    int measuredWidth = 0;
    int measuredHeight = 0;
    ASSERT_TRUE(engine::TextRasterizer::measure(request("Hi", font()), measuredWidth, measuredHeight));
    ASSERT_GT(measuredWidth, 0);

    int width = 0;
    int height = 0;
    bool premultiplied = false;
    engine::Data plain = Device::getTextureDataForText("Hi", font(), Device::TextAlign::CENTER, width, height,
                                                       premultiplied);
    ASSERT_FALSE(plain.isNull());
    EXPECT_EQ(width, measuredWidth);
    EXPECT_EQ(height, measuredHeight);
    EXPECT_TRUE(premultiplied);
    // Rows are packed without padding, which the index arithmetic in inkRows and inkColumns relies
    // on.
    EXPECT_EQ(plain.getSize(), static_cast<ptrdiff_t>(width) * height * 4);

    engine::FontDefinition stroked = font();
    stroked._stroke._strokeEnabled = true;
    stroked._stroke._strokeSize = 1.5f;
    engine::Data outlined =
        Device::getTextureDataForText("Hi", stroked, Device::TextAlign::CENTER, width, height, premultiplied);
    ASSERT_FALSE(outlined.isNull());
    // A stroke of 1.5 adds 4 pixels to each dimension, as 1.5 rounded up to 2 on both sides does;
    // a plain 2 * 1.5 = 3 would fail.
    EXPECT_EQ(width, measuredWidth + 4);
    EXPECT_EQ(height, measuredHeight + 4);
}

TEST_F(TextBitmapTest, BoxedTextIsPlacedByItsAlignment)
{
    int measuredWidth = 0;
    int lineHeight = 0;
    ASSERT_TRUE(engine::TextRasterizer::measure(request("Hi", font()), measuredWidth, lineHeight));
    struct Case
    {
        Device::TextAlign align;
        int start; // where the line box begins
    };
    // With a line height of 28, for example, the ink must lie in rows 36 to 63 for CENTER, 72 to
    // 99 for BOTTOM and 0 to 27 for TOP.
    const Case cases[] = {
        {Device::TextAlign::CENTER, (100 - lineHeight) / 2},
        {Device::TextAlign::BOTTOM, 100 - lineHeight},
        {Device::TextAlign::TOP, 0},
    };
    for (const Case& c : cases)
    {
        int width = 0;
        int height = 0;
        bool premultiplied = false;
        engine::Data data =
            Device::getTextureDataForText("Hi", font(200, 100), c.align, width, height, premultiplied);
        ASSERT_FALSE(data.isNull());
        EXPECT_EQ(width, 200);
        EXPECT_EQ(height, 100);
        const auto rows = inkRows(data, width, height);
        // A blank bitmap fails here as well, since its first row is -1.
        EXPECT_GE(rows.first, c.start);
        EXPECT_LT(rows.second, c.start + lineHeight);
        const auto columns = inkColumns(data, width, height);
        // The midpoint of the ink is compared, not of the advance width, so 4 pixels of slack
        // allow for the uneven space beside the letters.
        EXPECT_NEAR((columns.first + columns.second) / 2.0, 100.0, 4.0) << "centred across the box";
    }
    int width = 0;
    int height = 0;
    bool premultiplied = false;
    engine::Data left =
        Device::getTextureDataForText("Hi", font(200, 100), Device::TextAlign::LEFT, width, height, premultiplied);
    // Without ink the first column would be 200, so this also proves that something was drawn.
    EXPECT_LT(inkColumns(left, width, height).first, 10);
}

TEST_F(TextBitmapTest, PixelsArePremultipliedInTheFillColour)
{
    int width = 0;
    int height = 0;
    bool premultiplied = false;
    engine::Data data = Device::getTextureDataForText("草Wg", font(), Device::TextAlign::CENTER, width, height,
                                                      premultiplied);
    ASSERT_FALSE(data.isNull());
    int inked = 0;
    for (ptrdiff_t i = 0; i < data.getSize(); i += 4)
    {
        const unsigned char* p = data.getBytes() + i;
        // Premultiplied red cannot exceed alpha: a half-covered pixel is about (128, 0, 0, 128),
        // whereas (255, 0, 0, 128) would be straight alpha.
        EXPECT_LE(p[0], p[3]);
        EXPECT_EQ(p[1], 0);
        EXPECT_EQ(p[2], 0);
        inked += p[3] > 0;
    }
    // Guards against an empty pass: a fully transparent bitmap would satisfy the checks in the
    // loop.
    EXPECT_GT(inked, 20);
}

TEST_F(TextBitmapTest, NarrowBoxWrapsAtSpaces)
{
    int measuredWidth = 0;
    int lineHeight = 0;
    ASSERT_TRUE(engine::TextRasterizer::measure(request("a", font()), measuredWidth, lineHeight));
    int width = 0;
    int height = 0;
    bool premultiplied = false;
    engine::Data data = Device::getTextureDataForText("aaaa bbbb cccc", font(80, 0), Device::TextAlign::TOP_LEFT,
                                                      width, height, premultiplied);
    ASSERT_FALSE(data.isNull());
    EXPECT_LE(width, 80);
    // Three lines mean that each word stands alone, because two of them do not fit into 80 pixels.
    // The height is left open, so it follows the line count exactly.
    EXPECT_EQ(height, 3 * lineHeight);
}

TEST_F(TextBitmapTest, UnknownFontFallsBackToTheSystemFontOfTheSameSize)
{
    // Confirms the premise: if this font were installed, the comparison below would say nothing
    // about the fallback.
    EXPECT_FALSE(engine::TextRasterizer::hasFont("NoSuchFont-Regular"));
    engine::FontDefinition missing = font();
    missing._fontName = "fonts/NoSuchFont-Regular.ttf";
    engine::FontDefinition system = font();
    system._fontName = engine::TextRasterizer::findFontFile("sans-serif");
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    bool p = false;
    engine::Data a = Device::getTextureDataForText("Hello", missing, Device::TextAlign::CENTER, w1, h1, p);
    engine::Data b = Device::getTextureDataForText("Hello", system, Device::TextAlign::CENTER, w2, h2, p);
    ASSERT_FALSE(a.isNull());
    // Equal dimensions are asserted first because memcmp reads a's byte count from both buffers. A
    // failed second drawing stops here too, with w2 still 0.
    ASSERT_EQ(w1, w2);
    ASSERT_EQ(h1, h2);
    EXPECT_EQ(0, std::memcmp(a.getBytes(), b.getBytes(), static_cast<size_t>(a.getSize())));
}

TEST_F(TextBitmapTest, RefusalsLeaveTheOutValuesAlone)
{
    struct Case
    {
        const char* text;
        float width;
        float height;
        int fontSize;
    };
    // Each row has one reason for refusal: no text, a box 40000 wide, or a font size of 0.
    const Case cases[] = {
        {nullptr, 0, 0, 24},
        {"too wide", 40000, 10, 24},
        {"no size", 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        engine::FontDefinition definition = font(c.width, c.height);
        definition._fontSize = c.fontSize;
        // No real bitmap has a size of -7, so any write to the out values shows.
        int width = -7;
        int height = -7;
        bool premultiplied = false;
        engine::Data data =
            Device::getTextureDataForText(c.text, definition, Device::TextAlign::CENTER, width, height, premultiplied);
        EXPECT_TRUE(data.isNull());
        EXPECT_EQ(width, -7);
        EXPECT_EQ(height, -7);
        EXPECT_FALSE(premultiplied);
    }
}

TEST_F(TextBitmapTest, MalformedUtf8IsDrawnNotTrusted)
{
    // 0xE8 announces a three-byte sequence that 'B' cuts short after two, 0xFF never occurs in
    // UTF-8, and 0xF0 announces four bytes right before the terminator. A decoder that went by the
    // announced length would read past the array.
    const char bytes[] = {'A', static_cast<char>(0xE8), static_cast<char>(0x8D), 'B', static_cast<char>(0xFF),
                          static_cast<char>(0xF0), 0};
    int width = 0;
    int height = 0;
    bool premultiplied = false;
    engine::Data data = Device::getTextureDataForText(bytes, font(), Device::TextAlign::CENTER, width, height,
                                                      premultiplied);
    EXPECT_FALSE(data.isNull());
}

} // namespace
