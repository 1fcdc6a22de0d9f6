#include "engine/platform/VideoDecoder.h"

#include "support/LocalHttpsServer.h"
#include "support/SilentServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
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

void put32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xff);
}

void put16(std::string& out, uint16_t value)
{
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>(value >> 8);
}

std::string chunk(const char* fourcc, const std::string& data)
{
    std::string out(fourcc, 4);
    put32(out, static_cast<uint32_t>(data.size()));
    out += data;
    if (data.size() % 2 != 0)
        out += '\0';
    return out;
}

std::string list(const char* type, const std::string& data)
{
    return chunk("LIST", std::string(type, 4) + data);
}

// An uncompressed AVI of `frames` solid frames whose index follows them, so that a demuxer reading a
// seekable source jumps to the end and back while it opens the file.
std::string aviIndexAtEnd(int width, int height, int frames, const Rgb& colour)
{
    std::string frame;
    for (int i = 0; i < width * height; ++i)
    {
        frame += static_cast<char>(colour.b);
        frame += static_cast<char>(colour.g);
        frame += static_cast<char>(colour.r);
    }
    const uint32_t frameSize = static_cast<uint32_t>(frame.size());
    std::string avih;
    for (uint32_t value :
         {100000u, frameSize * 10, 0u, 0x10u, static_cast<uint32_t>(frames), 0u, 1u, frameSize,
          static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0u, 0u, 0u, 0u})
        put32(avih, value);
    std::string strh = "vidsDIB ";
    put32(strh, 0);
    put16(strh, 0);
    put16(strh, 0);
    for (uint32_t value : {0u, 1u, 10u, 0u, static_cast<uint32_t>(frames), frameSize, 0xFFFFFFFFu, 0u})
        put32(strh, value);
    for (uint16_t value :
         {uint16_t(0), uint16_t(0), static_cast<uint16_t>(width), static_cast<uint16_t>(height)})
        put16(strh, value);
    std::string strf;
    put32(strf, 40);
    put32(strf, static_cast<uint32_t>(width));
    put32(strf, static_cast<uint32_t>(height));
    put16(strf, 1);
    put16(strf, 24);
    for (uint32_t value : {0u, frameSize, 0u, 0u, 0u, 0u})
        put32(strf, value);
    const std::string hdrl =
        list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf)));
    std::string items;
    std::string index;
    uint32_t offset = 4;
    for (int i = 0; i < frames; ++i)
    {
        const std::string item = chunk("00db", frame);
        index += "00db";
        put32(index, 0x10);
        put32(index, offset);
        put32(index, frameSize);
        offset += static_cast<uint32_t>(item.size());
        items += item;
    }
    const std::string body = "AVI " + hdrl + list("movi", items) + chunk("idx1", index);
    std::string out = "RIFF";
    put32(out, static_cast<uint32_t>(body.size()));
    return out + body;
}

// Requests of the path for a byte range that does not begin at the start.
size_t rangesPastTheStart(const qxtest::LocalHttpsServer& server, const std::string& path)
{
    size_t count = 0;
    for (const auto& request : server.received())
    {
        const std::string range = request.header("Range");
        if (request.target == path && !range.empty() && range != "bytes=0-")
            ++count;
    }
    return count;
}

qxtest::LocalHttpsServer::Reply redirectTo(const std::string& location)
{
    qxtest::LocalHttpsServer::Reply reply;
    reply.status = 302;
    reply.headers.emplace_back("Location", location);
    return reply;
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

// No request of an https video goes anywhere but https: not the first one, and not the demuxer's own range
// requests while it opens an AVI whose index follows the frames; a redirect of any of them to plain http is
// refused before a byte is sent there. The same file over https alone plays, read by ranges.
TEST(VideoDecoder, NoRequestOfAnHttpsVideoGoesToPlainHttp)
{
    qxtest::LocalHttpsServer secure(true);
    qxtest::LocalHttpsServer plain(false);
    ASSERT_TRUE(secure.start()) << secure.error();
    ASSERT_TRUE(plain.start()) << plain.error();
    qxtest::LocalHttpsServer::Reply green;
    green.headers.emplace_back("Content-Type", "video/x-msvideo");
    green.ranges = true;
    green.body = aviIndexAtEnd(160, 120, 40, {0, 200, 0});
    qxtest::LocalHttpsServer::Reply red = green;
    red.body = aviIndexAtEnd(160, 120, 40, {200, 0, 0});
    plain.setReply("/video", red);
    secure.setReply("/whole", green);
    secure.setReplies("/seekdown", {green, redirectTo(plain.url("/video"))});
    secure.setReply("/down", redirectTo(plain.url("/video")));
    const std::string ca = qxtest::LocalHttpsServer::caFile();

    {
        VideoDecoder decoder;
        ASSERT_TRUE(decoder.open(secure.url("/whole"), true, ca)) << decoder.error();
        std::vector<uint8_t> rgba;
        double seconds = 0.0;
        ASSERT_EQ(decoder.nextFrame(rgba, seconds), VideoDecoder::Result::FRAME) << decoder.error();
        EXPECT_TRUE(near(rgba[0], 0) && near(rgba[1], 200) && near(rgba[2], 0));
        EXPECT_GE(rangesPastTheStart(secure, "/whole"), 1u) << "the demuxer never jumped";
    }

    for (const char* path : {"/seekdown", "/down"})
    {
        SCOPED_TRACE(path);
        VideoDecoder decoder;
        if (decoder.open(secure.url(path), true, ca))
        {
            std::vector<uint8_t> rgba;
            double seconds = 0.0;
            for (int frame = 0; frame < 40 && decoder.nextFrame(rgba, seconds) == VideoDecoder::Result::FRAME;
                 ++frame)
            {
                ASSERT_FALSE(near(rgba[0], 200)) << "frame " << frame << " came over plain http";
            }
        }
        EXPECT_EQ(plain.receivedCount(), 0u);
    }
    EXPECT_GE(rangesPastTheStart(secure, "/seekdown"), 1u) << "the redirect was never asked for";
}

// A server that takes the connection and never answers holds the decoder no longer than its network
// timeout, or until its interrupt answers true: over http and over https (stuck in the handshake). A wake
// after the interrupt ends the wait under way at once, however long the wait would last otherwise; one before
// the open is harmless.
TEST(VideoDecoder, ASilentServerEndsTheOpenAtItsTimeoutOrInterrupt)
{
    for (const bool tls : {false, true})
    {
        for (const bool interrupt : {false, true})
        {
            SCOPED_TRACE(std::string(tls ? "https" : "http") + (interrupt ? ", interrupted" : ", timed out"));
            qxtest::SilentServer server(20.0);
            ASSERT_TRUE(server.start());
            std::atomic<bool> stop{false};
            std::thread stopper;
            VideoDecoder decoder;
            if (interrupt)
            {
                decoder.wake(); // nothing to wake yet
                // Longer than the server holds on: only the wake ends the wait before the server lets go.
                decoder.setNetworkTimeout(600.0);
                decoder.setNetworkWaitSlice(600 * 1000);
                // Late enough that the open waits a whole slice: one of libcurl's own timers of the connect
                // may end the first wait after it early.
                stopper = std::thread(
                    [&stop, &decoder]()
                    {
                        std::this_thread::sleep_for(std::chrono::milliseconds(500));
                        stop = true;
                        decoder.wake();
                    });
                decoder.setInterrupt([&stop]() { return stop.load(); });
            }
            else
            {
                decoder.setNetworkTimeout(0.3);
            }
            EXPECT_FALSE(decoder.open(server.url("/v.y4m", tls), true, qxtest::LocalHttpsServer::caFile()));
            EXPECT_FALSE(server.released()) << "the open ended only when the server let go";
            EXPECT_EQ(server.accepted(), 1u);
            EXPECT_FALSE(decoder.error().empty());
            if (interrupt)
                EXPECT_EQ(decoder.error(), "interrupted");
            if (stopper.joinable())
                stopper.join();
        }
    }
}

// A stream seeks back whether its server answers byte ranges or only ever the whole body (then read again
// from the start and passed over up to the place asked for).
TEST(VideoDecoder, StreamsSeekBackWithAndWithoutRanges)
{
    // Larger than the demuxer's buffer, so that going back asks the server again.
    const std::vector<Rgb> colours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}};
    qxtest::LocalHttpsServer server(false);
    ASSERT_TRUE(server.start()) << server.error();
    qxtest::LocalHttpsServer::Reply whole;
    whole.headers.emplace_back("Content-Type", "video/x-yuv4mpeg");
    whole.body = y4m(160, 120, colours);
    qxtest::LocalHttpsServer::Reply ranged = whole;
    ranged.ranges = true;
    server.setReply("/whole.y4m", whole);
    server.setReply("/ranged.y4m", ranged);
    for (const char* path : {"/whole.y4m", "/ranged.y4m"})
    {
        SCOPED_TRACE(path);
        VideoDecoder decoder;
        ASSERT_TRUE(decoder.open(server.url(path), true)) << decoder.error();
        std::vector<uint8_t> rgba;
        double seconds = 0.0;
        for (int pass = 0; pass < 2; ++pass)
        {
            for (const Rgb& colour : colours)
            {
                ASSERT_EQ(decoder.nextFrame(rgba, seconds), VideoDecoder::Result::FRAME) << decoder.error();
                EXPECT_TRUE(near(rgba[0], colour.r) && near(rgba[1], colour.g) && near(rgba[2], colour.b));
            }
            EXPECT_EQ(decoder.nextFrame(rgba, seconds), VideoDecoder::Result::END);
            ASSERT_TRUE(decoder.seek(0.0)) << decoder.error();
        }
        size_t requests = 0;
        for (const auto& request : server.received())
            requests += request.target == path ? 1 : 0;
        EXPECT_GE(requests, 2u);
    }
}

// A failed open says its own cause: "refused a redirect away from https" only when a redirect was refused,
// not when the answer is one libcurl cannot read (which it reports with the same code).
TEST(VideoDecoder, AFailureSaysARedirectWasRefusedOnlyWhenOneWas)
{
    qxtest::LocalHttpsServer secure(true);
    qxtest::LocalHttpsServer plain(false);
    ASSERT_TRUE(secure.start()) << secure.error();
    ASSERT_TRUE(plain.start()) << plain.error();
    qxtest::LocalHttpsServer::Reply media;
    media.headers.emplace_back("Content-Type", "video/x-yuv4mpeg");
    media.body = y4m(8, 8, {{0, 255, 0}});
    plain.setReply("/v.y4m", media);
    secure.setReply("/down", redirectTo(plain.url("/v.y4m")));
    qxtest::LocalHttpsServer::Reply noStatusLine = media;
    noStatusLine.rawHead = "NOT HTTP\r\n\r\n";
    secure.setReply("/no-status-line", noStatusLine);
    qxtest::LocalHttpsServer::Reply strangeVersion = media;
    strangeVersion.rawHead =
        "HTTP/1.7 200 OK\r\nContent-Length: " + std::to_string(media.body.size()) + "\r\n\r\n";
    secure.setReply("/strange-version", strangeVersion);
    struct Case
    {
        const char* path;
        bool redirect;
    };
    for (const Case& c :
         {Case{"/down", true}, Case{"/no-status-line", false}, Case{"/strange-version", false}})
    {
        SCOPED_TRACE(c.path);
        VideoDecoder decoder;
        ASSERT_FALSE(decoder.open(secure.url(c.path), true, qxtest::LocalHttpsServer::caFile()));
        EXPECT_EQ(decoder.error().find("refused a redirect") != std::string::npos, c.redirect)
            << decoder.error();
    }
    EXPECT_EQ(plain.receivedCount(), 0u);
}

// A server that sends a byte now and then fails the read waiting on it as one that sends nothing does: too
// few bytes over the network timeout spent waiting, however recent the last one.
TEST(VideoDecoder, AStreamThatBringsTooLittleFailsWithinItsNetworkTimeout)
{
    constexpr int kFrames = 20;
    std::vector<Rgb> colours(kFrames, Rgb{0, 0, 255});
    qxtest::LocalHttpsServer server(false);
    ASSERT_TRUE(server.start()) << server.error();
    qxtest::LocalHttpsServer::Reply dry;
    dry.headers.emplace_back("Content-Type", "video/x-yuv4mpeg");
    dry.body = y4m(160, 120, colours);
    // The open reads a few frames ahead; the rest dries up.
    dry.holdAfterBytes = static_cast<long>(dry.body.size() / 2);
    qxtest::LocalHttpsServer::Reply trickle = dry;
    trickle.trickleMilliseconds = 50;
    server.setReply("/stops.y4m", dry);
    server.setReply("/trickles.y4m", trickle);
    for (const char* path : {"/stops.y4m", "/trickles.y4m"})
    {
        SCOPED_TRACE(path);
        VideoDecoder decoder;
        decoder.setNetworkTimeout(0.5);
        // Ends the test of a reader that would wait for ever.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        decoder.setInterrupt([giveUp]() { return std::chrono::steady_clock::now() >= giveUp; });
        ASSERT_TRUE(decoder.open(server.url(path), true)) << decoder.error();
        std::vector<uint8_t> rgba;
        double seconds = 0.0;
        int frames = 0;
        VideoDecoder::Result result = VideoDecoder::Result::FRAME;
        auto dryAt = std::chrono::steady_clock::now();
        while (frames <= kFrames &&
               (result = decoder.nextFrame(rgba, seconds)) == VideoDecoder::Result::FRAME)
        {
            ++frames;
            dryAt = std::chrono::steady_clock::now();
        }
        const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - dryAt).count();
        EXPECT_EQ(result, VideoDecoder::Result::ERROR);
        EXPECT_LT(frames, kFrames);
        EXPECT_LT(waited, 5.0) << decoder.error();
        EXPECT_NE(decoder.error().find("fewer than"), std::string::npos) << decoder.error();
    }
}
