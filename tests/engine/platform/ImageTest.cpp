/*
 * Checks how Image turns bytes into pixels and back: recognising a container by its first bytes,
 * decoding it to a known pixel format, refusing damaged input, and saving as PNG or JPEG. In the
 * table-driven decoding tests a row names a fixture, load() reads the file whole and passes it to
 * initWithImageData, and the resulting fields are compared with the row. ImageHolder ties the
 * reference it creates to a scope. Compressed textures are expected as plain RGB or RGBA pixels.
 * The PVR alpha default, the FileUtils instance and the resource root outlive a test, so the tests
 * that change them put them back.
 */
#include "support/TempFolder.h"

#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/platform/PlatformPaths.h"
#include "engine/renderer/Texture2D.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

using namespace engine;
using PF = Texture2D::PixelFormat;

namespace
{

std::string fixture(const std::string& name) { return std::string(QX_TEST_FIXTURES) + "/files/" + name; }

std::vector<unsigned char> readFixture(const std::string& name)
{
    // A file that cannot be opened gives an empty vector and no error, because the iterator is at
    // its end from the start; load() turns that into a test failure. Binary mode and
    // istreambuf_iterator keep whitespace and line-end bytes, which a formatted read would skip.
    std::ifstream in(fixture(name), std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An autoreleased-free image owned by the test.
struct ImageHolder
{
    Image* image = new Image();
    // Gives back the reference that came with new Image(). A holder must stay where it was made: a
    // copy would share the pointer and release it a second time, so helpers are passed image.image
    // instead.
    ~ImageHolder() { image->release(); }
    Image* operator->() { return image; }
};

bool load(Image* image, const std::string& name)
{
    auto bytes = readFixture(name);
    // Many tests expect load() to return false. Without this check a missing fixture would satisfy
    // them, since empty input is refused as well.
    EXPECT_FALSE(bytes.empty()) << name;
    return image->initWithImageData(bytes.data(), ssize_t(bytes.size()));
}

// Widens the bytes to int so that a failed comparison prints numbers and not characters. It reads
// n bytes without a check, so callers settle the data length or the level count first.
std::vector<int> bytesOf(const unsigned char* p, size_t n) { return std::vector<int>(p, p + n); }

} // namespace

TEST(ImageSniffing, FormatsAreRecognisedByTheirFirstBytes)
{
    struct Case
    {
        std::vector<unsigned char> bytes;
        Image::Format format;
    };
    // Zero-fills a signature up to a wanted size, which lets a row sit exactly on a length limit.
    // The same PVR 3 signature is recognised at 52 bytes and unknown at 51.
    auto padded = [](std::vector<unsigned char> head, size_t size) {
        head.resize(size, 0);
        return head;
    };
    // A version 2 PVR carries its tag near the end of the 52-byte header, at offsets 44 to 47,
    // where version 3 has it at the front. The other header bytes stay zero because sniffing does
    // not need them.
    std::vector<unsigned char> pvr2(52, 0);
    std::memcpy(&pvr2[44], "PVR!", 4);
    // The PKM rows hold big-endian sizes from offset 8: padded width, padded height, then real
    // width and height. Width 5 padded to 8 is 3 over and accepted; padded to 9 it is 4 over,
    // which no rounding up to a multiple of four can give.
    const Case cases[] = {
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0}, Image::Format::PNG},
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, Image::Format::UNKNOWN}, // exactly 8 bytes
        {{0xFF, 0xD8, 0xFF, 0xE0, 0}, Image::Format::JPG},
        {{0xFF, 0xD8, 0xFF, 0xE0}, Image::Format::UNKNOWN},
        {{'I', 'I', 42, 0, 8}, Image::Format::TIFF},
        {{'M', 'M', 0, 42, 8}, Image::Format::TIFF},
        {padded({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}, 13), Image::Format::WEBP},
        {pvr2, Image::Format::PVR},
        {padded({'P', 'V', 'R', 3}, 52), Image::Format::PVR},
        {padded({'P', 'V', 'R', 3}, 51), Image::Format::UNKNOWN},
        {{'P', 'K', 'M', ' ', '1', '0', 0, 0, 0, 8, 0, 4, 0, 5, 0, 3}, Image::Format::ETC},
        {{'P', 'K', 'M', ' ', '1', '0', 0, 0, 0, 9, 0, 4, 0, 5, 0, 3}, Image::Format::UNKNOWN}, // 4 over
        {{'D', 'D', 'S', ' '}, Image::Format::S3TC},
        {{0xAB, 'K', 'T', 'X'}, Image::Format::ATITC},
        {{1, 2, 3, 4, 5, 6}, Image::Format::UNKNOWN},
    };
    // The failure message reads bytes[0], so a row must hold at least one byte; empty and null
    // input are tried separately below.
    for (const Case& c : cases)
        EXPECT_EQ(Image::detectFormat(c.bytes.data(), ssize_t(c.bytes.size())), c.format)
            << "size " << c.bytes.size() << " first byte " << int(c.bytes[0]);

    ImageHolder image;
    const unsigned char eight[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    EXPECT_FALSE(image->initWithImageData(eight, 8)); // tried as TGA, which needs 18 bytes
    EXPECT_FALSE(image->initWithImageData(nullptr, 10));
    EXPECT_FALSE(image->initWithImageData(eight, 0));
}

TEST(ImageDecoding, PngColourTypes)
{
    struct Case
    {
        const char* file;
        PF format;
        int width, height;
        bool premultiplied;
        // May be just the start of the decoded data: the length check below is "at least", and the
        // comparison covers as many bytes as the row lists.
        std::vector<int> pixels;
    };
    // In the premultiplied rows colour is already scaled by alpha: a straight 200 at alpha 128 is
    // stored as 200 * 128 / 255 = 100. Grey with alpha stays straight, as 10, 20, 30, 40 shows.
    // One-bit grey is widened to 0 or 255, and 16-bit channels come out as one byte each.
    const Case cases[] = {
        {"rgba.png", PF::RGBA8888, 2, 2, true, {100, 50, 25, 128, 255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 64, 64}},
        {"rgba.png.gz", PF::RGBA8888, 2, 2, true, {100, 50, 25, 128}},
        {"rgba.ztx", PF::RGBA8888, 2, 2, true, {100, 50, 25, 128}},
        {"gray.png", PF::I8, 2, 2, false, {0, 85, 170, 255}},
        {"gray1.png", PF::I8, 8, 1, false, {255, 0, 255, 0, 0, 0, 0, 0}},
        {"graya.png", PF::AI88, 2, 1, false, {10, 20, 30, 40}},
        {"palette_trns.png", PF::RGBA8888, 2, 1, true, {100, 50, 25, 128, 0, 0, 255, 255}},
        {"rgb16.png", PF::RGB888, 1, 1, false, {0x12, 0xAB, 0xFF}},
    };
    for (const Case& c : cases)
    {
        ImageHolder image;
        ASSERT_TRUE(load(image.image, c.file)) << c.file;
        // Holds for the .gz and .ztx rows too: the wrapper is undone before the format is sniffed,
        // so the type reported is that of the picture inside.
        EXPECT_EQ(image->getFileType(), Image::Format::PNG) << c.file;
        EXPECT_EQ(image->getRenderFormat(), c.format) << c.file;
        EXPECT_EQ(image->getWidth(), c.width) << c.file;
        EXPECT_EQ(image->getHeight(), c.height) << c.file;
        EXPECT_EQ(image->hasPremultipliedAlpha(), c.premultiplied) << c.file;
        EXPECT_EQ(image->getNumberOfMipmaps(), 0) << c.file;
        // Stops the test when the buffer is too short, because bytesOf would otherwise read past
        // its end.
        ASSERT_GE(size_t(image->getDataLen()), c.pixels.size()) << c.file;
        EXPECT_EQ(bytesOf(image->getData(), c.pixels.size()), c.pixels) << c.file;
    }
}

TEST(ImageDecoding, LibraryFormatsRefuseDamagedData)
{
    ImageHolder image;
    EXPECT_FALSE(load(image.image, "truncated.png"));
    // A refused load must leave no half-decoded buffer behind, even though a truncated file can
    // fail after decoding has begun.
    EXPECT_EQ(image->getData(), nullptr);
    EXPECT_EQ(image->getDataLen(), 0);
    // Beyond the largest texture, or far more pixels than the compressed data can hold.
    EXPECT_FALSE(load(image.image, "huge.png"));
    EXPECT_FALSE(load(image.image, "tall.png"));

    for (const char* file : {"colour.jpg", "rgb.tif", "rgba.webp"})
    {
        auto bytes = readFixture(file);
        // Twenty bytes is more than the 5 to 13 bytes that the sniffing test needs for these three
        // formats. The cut data is therefore still recognised, and the refusal has to come from
        // the format's own decoder.
        for (size_t keep : {bytes.size() / 2, size_t(20)})
        {
            ImageHolder cut;
            EXPECT_FALSE(cut->initWithImageData(bytes.data(), ssize_t(keep))) << file << " cut to " << keep;
        }
    }
}

TEST(ImageDecoding, JpegTiffAndWebp)
{
    // Lossy decoders may differ by a step or two, so each channel may be off by 2. It compares as
    // many bytes as are expected, and the pointer must reach that far.
    auto near = [](const unsigned char* p, std::vector<int> expected) {
        for (size_t i = 0; i < expected.size(); ++i)
            if (std::abs(int(p[i]) - expected[i]) > 2)
                return false;
        return true;
    };
    {
        ImageHolder image;
        ASSERT_TRUE(load(image.image, "gray.jpg"));
        EXPECT_EQ(image->getFileType(), Image::Format::JPG);
        EXPECT_EQ(image->getRenderFormat(), PF::I8);
        EXPECT_EQ(image->getDataLen(), 64);
        EXPECT_TRUE(near(image->getData(), {128}));
        EXPECT_FALSE(image->hasPremultipliedAlpha());
    }
    {
        ImageHolder image;
        ASSERT_TRUE(load(image.image, "colour.jpg"));
        EXPECT_EQ(image->getRenderFormat(), PF::RGB888);
        EXPECT_EQ(image->getDataLen(), 8 * 8 * 3);
        EXPECT_TRUE(near(image->getData(), {254, 0, 0}));
    }
    {
        ImageHolder image;
        ASSERT_TRUE(load(image.image, "rgb.tif"));
        EXPECT_EQ(image->getFileType(), Image::Format::TIFF);
        EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
        EXPECT_EQ(image->getWidth(), 4);
        EXPECT_EQ(image->getHeight(), 2);
        EXPECT_TRUE(image->hasPremultipliedAlpha());
        // Pixel 7 is the last one of the 4 x 2 picture, so this also shows that both rows were
        // decoded and kept in order.
        EXPECT_TRUE(near(image->getData() + 4 * 7, {0, 128, 255, 255}));
    }
    {
        ImageHolder image;
        ASSERT_TRUE(load(image.image, "rgba.webp"));
        EXPECT_EQ(image->getFileType(), Image::Format::WEBP);
        EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
        EXPECT_EQ(image->getWidth(), 3);
        // Premultiplied like a PNG, so that the flag tells the truth.
        EXPECT_TRUE(image->hasPremultipliedAlpha());
        EXPECT_TRUE(near(image->getData(), {100, 50, 25, 128}));
    }
}

TEST(ImageDecoding, TgaOrientationRunLengthAndRefusals)
{
    struct Case
    {
        const char* file;
        PF format;
        std::vector<int> pixels; // all of them, as stored
    };
    // Rows are kept bottom row first: a bottom-left file as it is, a top-left one flipped.
    const std::vector<int> bottomFirst = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    // Each picture of 12 bytes is 2 x 2 RGB. The top-left row lists blue, white, red, green: the
    // same two rows as bottomFirst, in the other order. In the run-length rows one pixel repeated
    // three times and a single one make 4 * 4 = 16 bytes; the overrun row must still end at 16,
    // filled with its one pixel.
    const Case cases[] = {
        {"bottomleft.tga", PF::RGB888, bottomFirst},
        {"topleft.tga", PF::RGB888, {0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0}},
        {"with_id.tga", PF::RGB888, bottomFirst}, // the image-ID field is skipped
        {"rle.tga", PF::RGBA8888, {3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4, 7, 6, 5, 8}},
        {"rle_overrun.tga", PF::RGBA8888, {3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4}},
        {"grey.tga", PF::I8, {7, 9}},
    };
    for (const Case& c : cases)
    {
        ImageHolder image;
        ASSERT_TRUE(load(image.image, c.file)) << c.file;
        EXPECT_EQ(image->getFileType(), Image::Format::TGA) << c.file;
        EXPECT_EQ(image->getRenderFormat(), c.format) << c.file;
        EXPECT_FALSE(image->hasPremultipliedAlpha()) << c.file;
        // An exact match, unlike the PNG test: a run that wrote too much or too little would show
        // up in the length.
        ASSERT_EQ(size_t(image->getDataLen()), c.pixels.size()) << c.file;
        EXPECT_EQ(bytesOf(image->getData(), c.pixels.size()), c.pixels) << c.file;
    }

    ImageHolder image;
    EXPECT_FALSE(load(image.image, "colourmap.tga"));
    EXPECT_FALSE(load(image.image, "rle_huge.tga")); // five bytes of runs cannot fill 8000 x 8000 pixels
    // A header claiming a huge image, or more pixels than the file holds, is refused before allocating.
    unsigned char header[18] = {0, 0, 2};
    // Bytes 12 and 13 are the width and 14 and 15 the height, low byte first, so this claims 65535
    // x 65535 pixels. Byte 16 is the bits per pixel.
    header[12] = header[13] = header[14] = header[15] = 0xFF;
    header[16] = 32;
    EXPECT_FALSE(image->initWithImageData(header, 18));
    // Now a modest 4 x 4 at 32 bits, which needs 64 bytes of pixels after the 18-byte header. The
    // input ends with the header.
    header[12] = 4;
    header[13] = 0;
    header[14] = 4;
    header[15] = 0;
    EXPECT_FALSE(image->initWithImageData(header, 18));
    header[16] = 12; // not a whole number of bytes
    EXPECT_FALSE(image->initWithImageData(header, 18));
}

TEST(ImageDecoding, PvrContainers)
{
    {
        ImageHolder image;
        ASSERT_TRUE(load(image.image, "rgba_v2.pvr"));
        EXPECT_EQ(image->getFileType(), Image::Format::PVR);
        EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
        EXPECT_EQ(image->getWidth(), 4);
        // An assertion rather than an expectation, because the lines below index the levels. Their
        // lengths follow from four bytes per pixel: 4 x 4 gives 64, 2 x 2 gives 16 and 1 x 1 gives
        // 4.
        ASSERT_EQ(image->getNumberOfMipmaps(), 3);
        EXPECT_EQ(image->getMipmaps()[0].len, 64);
        EXPECT_EQ(image->getMipmaps()[1].len, 16);
        EXPECT_EQ(image->getMipmaps()[2].len, 4);
        EXPECT_EQ(bytesOf(image->getMipmaps()[2].address, 4), (std::vector<int>{90, 100, 110, 120}));
        EXPECT_FALSE(image->hasPremultipliedAlpha()); // the process-wide default for version 2
        // The setting is static and outlives this image, so it is set back to false at the end of
        // the block; the tests that follow would otherwise inherit it. The file is loaded again
        // after the change to pick it up.
        Image::setPVRImagesHavePremultipliedAlpha(true);
        ASSERT_TRUE(load(image.image, "rgba_v2.pvr"));
        EXPECT_TRUE(image->hasPremultipliedAlpha());
        Image::setPVRImagesHavePremultipliedAlpha(false);
    }
    {
        // Without PVRTC on the GL the blocks are decoded into an RGBA level of its own.
        ImageHolder image;
        ASSERT_TRUE(load(image.image, "pvrtc4_v2.pvr"));
        EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
        ASSERT_EQ(image->getNumberOfMipmaps(), 1);
        EXPECT_EQ(image->getDataLen(), 8 * 8 * 4);
        // The image's data pointer and level 0 are the same memory, not two copies. Pixel 27 of an
        // 8-wide level is row 3, column 3, since 3 * 8 + 3 = 27.
        EXPECT_EQ(image->getData(), image->getMipmaps()[0].address);
        EXPECT_EQ(bytesOf(image->getData() + 4 * 27, 4), (std::vector<int>{255, 255, 255, 255}));
    }
    {
        ImageHolder image;
        ASSERT_TRUE(load(image.image, "rgba_v3.pvr"));
        EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
        // The version 2 default is back at false here, so this true cannot have come from it.
        EXPECT_TRUE(image->hasPremultipliedAlpha());
        ASSERT_EQ(image->getNumberOfMipmaps(), 2);
        EXPECT_EQ(bytesOf(image->getMipmaps()[0].address, 4), (std::vector<int>{1, 2, 3, 4})); // metadata skipped
        EXPECT_EQ(bytesOf(image->getMipmaps()[1].address, 4), (std::vector<int>{5, 6, 7, 8}));
    }
    {
        ImageHolder image;
        ASSERT_TRUE(load(image.image, "etc_v3.pvr"));
        EXPECT_EQ(image->getRenderFormat(), PF::RGB888);
        EXPECT_EQ(image->getDataLen(), 4 * 4 * 3);
        // Pixel 15 is the last of the 4 x 4 block, at byte 45 of 48.
        EXPECT_EQ(bytesOf(image->getData() + 3 * 15, 3), (std::vector<int>{138, 70, 36}));
    }
    // Unknown formats, DXT inside PVR, more than 16 levels and levels past the data are refused.
    for (const char* file : {"badformat_v2.pvr", "manylevels_v2.pvr", "dxt5_v3.pvr", "toomany_v3.pvr", "short_v3.pvr"})
    {
        ImageHolder image;
        EXPECT_FALSE(load(image.image, file)) << file;
        // Refusal must also drop levels that were already listed before the bad one was met.
        EXPECT_EQ(image->getNumberOfMipmaps(), 0) << file;
    }
}

TEST(ImageDecoding, PkmDdsAndKtxDecodeInSoftware)
{
    {
        ImageHolder image;
        ASSERT_TRUE(load(image.image, "etc.pkm"));
        EXPECT_EQ(image->getFileType(), Image::Format::ETC);
        EXPECT_EQ(image->getRenderFormat(), PF::RGB888);
        EXPECT_EQ(image->getWidth(), 5);
        EXPECT_EQ(image->getHeight(), 3);
        // ETC works in 4 x 4 blocks, so a 5 x 3 picture is coded as 8 x 4. The result must be
        // cropped and tightly packed: 45 bytes, with pixel 14 the last.
        ASSERT_EQ(image->getDataLen(), 5 * 3 * 3);
        EXPECT_EQ(bytesOf(image->getData() + 3 * 14, 3), (std::vector<int>{138, 70, 36}));
    }
    {
        ImageHolder image;
        ASSERT_TRUE(load(image.image, "dxt5.dds"));
        EXPECT_EQ(image->getFileType(), Image::Format::S3TC);
        EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
        ASSERT_EQ(image->getNumberOfMipmaps(), 1); // a count of 0 means one level
        EXPECT_EQ(image->getDataLen(), 8 * 8 * 4);
        // Pixel 63 is the last of 8 x 8. Its red is 248 and not 255 because DXT colours have five
        // bits of red, and the largest value is widened by a shift alone: 31 << 3 = 248.
        EXPECT_EQ(bytesOf(image->getData() + 4 * 63, 4), (std::vector<int>{248, 0, 0, 255}));
    }
    {
        ImageHolder image;
        ASSERT_TRUE(load(image.image, "dxt1_mips.dds"));
        ASSERT_EQ(image->getNumberOfMipmaps(), 3);
        EXPECT_EQ(image->getMipmaps()[0].len, 64);
        EXPECT_EQ(image->getMipmaps()[1].len, 16);
        EXPECT_EQ(image->getMipmaps()[2].len, 4);
        EXPECT_EQ(bytesOf(image->getMipmaps()[0].address, 4), (std::vector<int>{0, 0, 248, 255}));
        // Levels below a whole block stay zero.
        EXPECT_EQ(bytesOf(image->getMipmaps()[1].address, 4), (std::vector<int>{0, 0, 0, 0}));
    }
    {
        ImageHolder image;
        ASSERT_TRUE(load(image.image, "atc.ktx"));
        EXPECT_EQ(image->getFileType(), Image::Format::ATITC);
        EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
        ASSERT_EQ(image->getNumberOfMipmaps(), 2);
        EXPECT_EQ(bytesOf(image->getData(), 4), (std::vector<int>{120, 0, 0, 255}));
    }
    for (const char* file : {"etc_short.pkm", "toomany.dds", "short.dds", "unknown.dds", "atc_short.ktx"})
    {
        // A fresh image for each file, so that nothing left from one refusal can influence the
        // next.
        ImageHolder image;
        EXPECT_FALSE(load(image.image, file)) << file;
    }
}

TEST(ImageDecoding, RawDataAndReuse)
{
    ImageHolder image;
    const unsigned char pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The arguments are data, length, width, height, bits per component and the premultiplied
    // flag. A zero width is refused although the data is there; 2 x 1 at four bytes per pixel then
    // uses all 8 bytes.
    EXPECT_FALSE(image->initWithRawData(pixels, 8, 0, 1, 8, false));
    ASSERT_TRUE(image->initWithRawData(pixels, 8, 2, 1, 8, true));
    EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
    EXPECT_EQ(image->getDataLen(), 8);
    EXPECT_TRUE(image->hasPremultipliedAlpha());
    // Raw pixels come without a container, so there is no file type to report.
    EXPECT_EQ(image->getFileType(), Image::Format::UNKNOWN);
    EXPECT_TRUE(image->hasAlpha());
    EXPECT_FALSE(image->isCompressed());
    // Loading again replaces what the image held.
    ASSERT_TRUE(load(image.image, "gray.png"));
    EXPECT_EQ(image->getRenderFormat(), PF::I8);
    EXPECT_FALSE(image->hasAlpha());
}

TEST(ImageDecoding, FilesAreFoundThroughFileUtils)
{
    // FileUtils is a shared instance that an earlier test may have used. Dropping it before the
    // root changes, and again at the end, keeps an instance made under one root from serving
    // another.
    FileUtils::destroyInstance();
    ASSERT_TRUE(PlatformPaths::setResourceRoot(std::string(QX_TEST_FIXTURES) + "/files/"));
    {
        ImageHolder image;
        ASSERT_TRUE(image->initWithImageFile("rgba.png"));
        // A relative name is stored as the full path it was found at. The thread-safe variant
        // below is given the full path from the start.
        EXPECT_EQ(image->getFilePath(), fixture("rgba.png"));
        EXPECT_FALSE(image->initWithImageFile("missing.png"));
        ASSERT_TRUE(image->initWithImageFileThreadSafe(fixture("gray.png")));
        EXPECT_EQ(image->getFilePath(), fixture("gray.png"));
    }
    FileUtils::destroyInstance();
    PlatformPaths::reset();
}

TEST(ImageSaving, PngAndJpegByNameWithRealResults)
{
    TempFolder folder;
    ImageHolder image;
    ASSERT_TRUE(load(image.image, "rgba.png"));

    // Upper-case extension still writes PNG, with straight alpha that reads back to the same pixels.
    const std::string png = folder.path() + "shot.PNG";
    ASSERT_TRUE(image->saveToFile(png, false));
    ImageHolder back;
    ASSERT_TRUE(back->initWithImageFile(png));
    EXPECT_EQ(back->getFileType(), Image::Format::PNG);
    EXPECT_EQ(back->getRenderFormat(), PF::RGBA8888);
    // The loaded pixels are premultiplied, the PNG holds straight alpha, and reading it back
    // multiplies again. Rounding on the way can cost one step: 100 at alpha 128 is written as 199,
    // and 199 * 128 / 255 = 99.9.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(back->getData()[i], image->getData()[i], 1) << "byte " << i;

    // To RGB drops alpha.
    ASSERT_TRUE(image->saveToFile(folder.path() + "rgb.png", true));
    ASSERT_TRUE(back->initWithImageFile(folder.path() + "rgb.png"));
    EXPECT_EQ(back->getRenderFormat(), PF::RGB888);

    // Anything else is JPEG at 24 bits, even for an RGBA image.
    ASSERT_TRUE(image->saveToFile(folder.path() + "shot.jpg", false));
    ASSERT_TRUE(back->initWithImageFile(folder.path() + "shot.jpg"));
    EXPECT_EQ(back->getFileType(), Image::Format::JPG);
    EXPECT_EQ(back->getRenderFormat(), PF::RGB888);
    // The temporary name must be gone once saving has succeeded.
    EXPECT_FALSE(folder.exists("shot.jpg.tmp"));

    // Failures are reported: a missing folder, or pixels that are not 8-bit RGB(A).
    EXPECT_FALSE(image->saveToFile(folder.path() + "no/such/folder/x.png"));
    ImageHolder gray;
    ASSERT_TRUE(load(gray.image, "gray.png"));
    EXPECT_FALSE(gray->saveToFile(folder.path() + "gray.png"));
    // An image that was never loaded has no pixels to write, so saving must report failure.
    ImageHolder empty;
    EXPECT_FALSE(empty->saveToFile(folder.path() + "empty.png"));
}

TEST(ImageDecoding, RawDataShorterThanItsSizeIsRefused)
{
    const unsigned char pixels[4 * 4] = {};
    engine::Image image;
    // 4 x 4 pixels at four bytes each need 64 bytes and the array has 16. The same array is
    // exactly enough for 2 x 2, which is accepted by the same image after the refusal.
    EXPECT_FALSE(image.initWithRawData(pixels, sizeof(pixels), 4, 4, 8, false));
    EXPECT_EQ(image.getData(), nullptr);
    EXPECT_TRUE(image.initWithRawData(pixels, sizeof(pixels), 2, 2, 8, false));
    EXPECT_EQ(image.getWidth(), 2);
}
