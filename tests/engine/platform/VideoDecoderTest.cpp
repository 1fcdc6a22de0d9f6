#include "engine/platform/VideoDecoder.h"

#include "support/LocalHttpsServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using engine::VideoDecoder;

namespace
{

struct Rgb
{
    int r, g, b;
};

// Full-range BT.601, as the 420jpeg colour space means.
void toYuv(const Rgb& c, int& y, int& u, int& v)
{
    auto clamp = [](double value) {
        return value < 0 ? 0 : value > 255 ? 255 : static_cast<int>(value + 0.5);
    };
    y = clamp(0.299 * c.r + 0.587 * c.g + 0.114 * c.b);
    u = clamp(128 - 0.168736 * c.r - 0.331264 * c.g + 0.5 * c.b);
    v = clamp(128 + 0.5 * c.r - 0.418688 * c.g - 0.081312 * c.b);
}

// A YUV4MPEG2 stream of one solid frame per colour, 10 frames per second.
std::string y4m(int width, int height, const std::vector<Rgb>& frames)
{
    std::string out =
        "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) + " F10:1 Ip A1:1 C420jpeg\n";
    const size_t luma = static_cast<size_t>(width) * static_cast<size_t>(height);
    const size_t chroma = static_cast<size_t>((width + 1) / 2) * static_cast<size_t>((height + 1) / 2);
    for (const Rgb& colour : frames)
    {
        int y, u, v;
        toYuv(colour, y, u, v);
        out += "FRAME\n";
        out += std::string(luma, static_cast<char>(y));
        out += std::string(chroma, static_cast<char>(u));
        out += std::string(chroma, static_cast<char>(v));
    }
    return out;
}

bool near(int a, int b)
{
    return std::abs(a - b) <= 8;
}

} // namespace

// Narrow and odd frames come out exactly width x height x 4 bytes with every pixel right, and nothing is
// written past them (the scaler writes whole blocks past a narrow row). The caller's buffer has room to
// spare, marked, so that a write past the frame shows instead of landing in the heap.
TEST(VideoDecoder, DecodesEveryFrameSizeIntoExactRgbaRows)
{
    constexpr size_t kRoom = 4096;
    constexpr uint8_t kMark = 0xA5;
    struct Case
    {
        int width;
        int height;
    };
    const Case cases[] = {{1, 1}, {2, 2}, {3, 5}, {4, 4}, {8, 3}, {2, 32}, {5, 1}, {17, 9}, {32, 2}, {33, 7}};
    const std::vector<Rgb> colours = {{255, 0, 0}, {0, 0, 255}};
    TempFolder folder;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::string path =
            folder.write(std::to_string(c.width) + "x" + std::to_string(c.height) + ".y4m",
                         y4m(c.width, c.height, colours));
        VideoDecoder decoder;
        ASSERT_TRUE(decoder.open(path, false)) << decoder.error();
        EXPECT_EQ(decoder.width(), c.width);
        EXPECT_EQ(decoder.height(), c.height);
        for (const Rgb& colour : colours)
        {
            std::vector<uint8_t> rgba(kRoom, kMark);
            rgba.clear();
            const uint8_t* buffer = rgba.data();
            double seconds = -1.0;
            ASSERT_EQ(decoder.nextFrame(rgba, seconds), VideoDecoder::Result::FRAME) << decoder.error();
            ASSERT_EQ(rgba.size(), static_cast<size_t>(c.width * c.height * 4));
            ASSERT_EQ(rgba.data(), buffer); // the caller's buffer is reused, not replaced
            size_t pastTheEnd = 0;
            for (size_t at = rgba.size(); at < kRoom; ++at)
            {
                if (buffer[at] != kMark)
                    pastTheEnd = at + 1 - rgba.size();
            }
            EXPECT_EQ(pastTheEnd, 0u) << "bytes written past the frame";
            for (size_t at = 0; at < rgba.size(); at += 4)
            {
                ASSERT_TRUE(near(rgba[at], colour.r) && near(rgba[at + 1], colour.g) &&
                            near(rgba[at + 2], colour.b) && rgba[at + 3] == 255)
                    << "pixel " << at / 4 << ": " << int(rgba[at]) << " " << int(rgba[at + 1]) << " "
                    << int(rgba[at + 2]) << " " << int(rgba[at + 3]);
            }
        }
        std::vector<uint8_t> rgba;
        double seconds = 0.0;
        EXPECT_EQ(decoder.nextFrame(rgba, seconds), VideoDecoder::Result::END);
    }
}

// Streams over https check the peer as the HTTP client does (its certificate against the authorities
// given, and its name), and one that began on https never goes on over plain http after a redirect.
TEST(VideoDecoder, HttpsStreamsVerifyThePeerAndRefuseARedirectToHttp)
{
    const std::string video = y4m(8, 8, {{0, 255, 0}, {0, 255, 0}});
    qxtest::LocalHttpsServer::Reply media;
    media.headers.emplace_back("Content-Type", "video/x-yuv4mpeg");
    media.body = video;

    qxtest::LocalHttpsServer plain(false);
    qxtest::LocalHttpsServer secure(true);
    qxtest::LocalHttpsServer wrongName(true, "wrong-name");
    for (qxtest::LocalHttpsServer* server : {&plain, &secure, &wrongName})
    {
        ASSERT_TRUE(server->start()) << server->error();
        server->setReply("/v.y4m", media);
    }
    auto redirect = [](const std::string& location)
    {
        qxtest::LocalHttpsServer::Reply reply;
        reply.status = 302;
        reply.headers.emplace_back("Location", location);
        return reply;
    };
    secure.setReply("/down", redirect(plain.url("/v.y4m")));
    secure.setReply("/across", redirect("/v.y4m"));
    plain.setReply("/up", redirect(secure.url("/v.y4m")));

    const std::string ca = qxtest::LocalHttpsServer::caFile();
    struct Case
    {
        std::string url;
        std::string caFile;
        bool plays;
    };
    const Case cases[] = {
        {secure.url("/v.y4m"), ca, true},
        {secure.url("/across"), ca, true},
        {plain.url("/v.y4m"), ca, true},
        {plain.url("/up"), ca, true},
        // The test authority is not among the system's.
        {secure.url("/v.y4m"), "", false},
        {wrongName.url("/v.y4m"), ca, false},
        {secure.url("/down"), ca, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url + (c.caFile.empty() ? " (system authorities)" : ""));
        VideoDecoder decoder;
        const bool opened = decoder.open(c.url, true, c.caFile);
        EXPECT_EQ(opened, c.plays) << decoder.error();
        if (!opened || !c.plays)
            continue;
        std::vector<uint8_t> rgba;
        double seconds = 0.0;
        ASSERT_EQ(decoder.nextFrame(rgba, seconds), VideoDecoder::Result::FRAME) << decoder.error();
        ASSERT_EQ(rgba.size(), 8u * 8u * 4u);
        EXPECT_TRUE(near(rgba[0], 0) && near(rgba[1], 255) && near(rgba[2], 0));
    }
}
