// Sections (each marked below as "// --- name ---"): PNG; JPEG; TIFF; Image; saving.
#include "engine/platform/Image.h"

#include "engine/core/Configuration.h"
#include "engine/core/Data.h"
#include "engine/core/Log.h"
#include "engine/platform/BlockDecoders.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/ZipUtils.h"

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

namespace engine
{

// Turns encoded picture bytes into pixels or GPU blocks held by an Image, and writes 8-bit RGB and
// RGBA images back out as PNG or JPEG. initWithImageData clears the object and hands the bytes to
// decode, which unwraps a compressed container, asks detectFormat for the type and runs one
// decoder; a failed decode ends in reset, so no half-filled image survives. The decoders copy out
// of the caller's bytes and leave the format, size, levels and premultiplied flag in the members.
// _unpack records who owns the pixels: one malloc block in _data, or a new[] buffer for each
// mipmap.
bool Image::s_PVRImagesHavePremultipliedAlpha = false;

namespace
{

// Used when the GL has not been asked yet (tools, tests without a context).
constexpr int kDefaultMaxImageSize = 8192;

// These readers build numbers byte by byte, so neither the alignment of the pointer nor the byte
// order of the host matters: bytes 0x34, 0x12 give 0x1234 here and 0x3412 from be16. They check no
// bounds; the caller must have compared the length first.
inline uint16_t le16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint16_t be16(const unsigned char* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t le32(const unsigned char* p)
{
    // Each byte is widened to uint32_t before its shift, because a byte of 0x80 or more shifted
    // left by 24 as an int would run into the sign bit.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t le64(const unsigned char* p) { return uint64_t(le32(p)) | (uint64_t(le32(p + 4)) << 32); }

// The gate for sizes read from a header, called before memory is reserved for the pixels. Both
// sides must lie between 1 and getMaxImageSize(); at the default of 8192 the largest RGBA image is
// 8192 * 8192 * 4 = 268435456 bytes, which still fits the int length of a mipmap.
bool sizeAcceptable(uint32_t width, uint32_t height)
{
    const uint32_t limit = uint32_t(Image::getMaxImageSize());
    return width > 0 && height > 0 && width <= limit && height <= limit;
}

// Compressed data stays compressed only when the GL samples the format and textures can be made of it.
bool keepsCompressed(bool glSupports, PixelFormat format)
{
    // Both answers are needed: a format without traits has no description to make a texture from,
    // so its data is decoded to RGBA8888 even when the GL could sample it.
    return glSupports && pixelFormatTraits(format) != nullptr;
}

Configuration* config() { return Configuration::getInstance(); }

bool pvrtcSupported() { return config()->supportsPVRTC(); }

// PVR version 2 format byte to render format.
bool pvr2Format(uint32_t formatByte, PixelFormat* out)
{
    // out is written only when the result is true; a caller must not read it after false.
    switch (formatByte)
    {
    case 0x10: *out = PixelFormat::RGBA4444; return true;
    case 0x11: *out = PixelFormat::RGB5A1; return true;
    case 0x12: *out = PixelFormat::RGBA8888; return true;
    case 0x13: *out = PixelFormat::RGB565; return true;
    case 0x15: *out = PixelFormat::RGB888; return true;
    case 0x16: *out = PixelFormat::I8; return true;
    case 0x17: *out = PixelFormat::AI88; return true;
    case 0x18: *out = PixelFormat::PVRTC2A; return true;
    case 0x19: *out = PixelFormat::PVRTC4A; return true;
    case 0x1A: *out = PixelFormat::BGRA8888; return true;
    case 0x1B: *out = PixelFormat::A8; return true;
    default: return false;
    }
}

// Named because two places need the same value: pvr3Format maps it, and initWithPVRv3Data first
// asks whether the GL takes BGRA8888 at all.
constexpr uint64_t kPvr3Bgra8888 = 0x0808080861726762ULL;

// PVR version 3 pixel-format word to render format.
bool pvr3Format(uint64_t pixelFormat, PixelFormat* out)
{
    switch (pixelFormat)
    {
    case 0: *out = PixelFormat::PVRTC2; return true;
    case 1: *out = PixelFormat::PVRTC2A; return true;
    case 2: *out = PixelFormat::PVRTC4; return true;
    case 3: *out = PixelFormat::PVRTC4A; return true;
    case 6: *out = PixelFormat::ETC; return true;
    case kPvr3Bgra8888: *out = PixelFormat::BGRA8888; return true;
    case 0x0808080861626772ULL: *out = PixelFormat::RGBA8888; return true;
    case 0x0404040461626772ULL: *out = PixelFormat::RGBA4444; return true;
    case 0x0105050561626772ULL: *out = PixelFormat::RGB5A1; return true;
    case 0x0005060500626772ULL: *out = PixelFormat::RGB565; return true;
    case 0x0008080800626772ULL: *out = PixelFormat::RGB888; return true;
    case 0x0000000800000061ULL: *out = PixelFormat::A8; return true;
    case 0x000000080000006CULL: *out = PixelFormat::I8; return true;
    case 0x000008080000616CULL: *out = PixelFormat::AI88; return true;
    default: return false;
    }
}

// Covers the four PVRTC variants, which share one block layout rule in PvrLevelWalker and one
// fallback in getSupportedPixelFormat. A new variant has to be added here and, if it is a 2-bit
// one, in isPvrtc2 as well.
bool isPvrtc(PixelFormat f)
{
    return f == PixelFormat::PVRTC2 || f == PixelFormat::PVRTC2A || f == PixelFormat::PVRTC4 ||
           f == PixelFormat::PVRTC4A;
}

bool isPvrtc2(PixelFormat f) { return f == PixelFormat::PVRTC2 || f == PixelFormat::PVRTC2A; }

// Scales colour by alpha in place, using (c * (a + 1)) >> 8 instead of a division by 255. The ends
// are exact: alpha 255 multiplies by 256 and leaves the colour as it was, alpha 0 gives 0. In
// between it rounds down: 200 at alpha 128 is 25800 >> 8 = 100.
void premultiplyRGBA(unsigned char* pixels, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        // Four bytes a pixel with alpha last, so this may run on RGBA8888 data only.
        unsigned char* p = pixels + i * 4;
        unsigned a = p[3] + 1u;
        p[0] = (unsigned char)((p[0] * a) >> 8);
        p[1] = (unsigned char)((p[1] * a) >> 8);
        p[2] = (unsigned char)((p[2] * a) >> 8);
    }
}

// --- PNG -----------------------------------------------------------------------------------------------

struct PngSource
{
    const unsigned char* data;
    size_t size;
    size_t offset;
};

// Stands in for libpng's file reading: every request of the library is served from the PngSource
// given to png_set_read_fn.
void pngRead(png_structp png, png_bytep out, png_size_t length)
{
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    // Comparing with the remainder avoids the overflow that offset + length could have. png_error
    // does not return, so a truncated file never reaches the copy below.
    if (length > src->size - src->offset)
        png_error(png, "pngReaderCallback failed");
    std::memcpy(out, src->data + src->offset, length);
    src->offset += length;
}

// The error handler for both reading and writing. libpng does not allow it to return, so it jumps
// back to the setjmp of decodePng or encodePng, where the cleanup is.
[[noreturn]] void pngFail(png_structp png, png_const_charp message)
{
    engine::log("Image: PNG: %s", message);
    png_longjmp(png, 1);
}

void pngWarn(png_structp, png_const_charp) {}

// What decodePng hands over on success. The pixels come from malloc and then belong to the
// receiver, because Image::reset releases _data with free; colorType is the type after all
// conversions, not the one in the file.
struct PngResult
{
    unsigned char* pixels = nullptr;
    size_t length = 0;
    int width = 0;
    int height = 0;
    int colorType = 0;
};

// Only plain data lives in this frame: libpng leaves it with a long jump on any error.
bool decodePng(const unsigned char* data, size_t size, PngResult* result)
{
    // The length test comes first because the signature check reads eight bytes.
    if (size < 8 || png_sig_cmp(const_cast<unsigned char*>(data), 0, 8) != 0)
        return false;
    // Passing the handlers at creation means that errors raised from here on are logged by
    // pngFail, while warnings are dropped.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngWarn);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngSource source{data, size, 0};
    // Both pointers are assigned after setjmp and read after the jump back. Without volatile their
    // values would be indeterminate there, and the cleanup could free garbage or leak the buffers.
    // The volatile applies to the pointer itself, not to the bytes.
    unsigned char* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;
    // The jump lands here with a nonzero value. Starting both pointers at null makes the two free
    // calls harmless when the error came before the allocations.
    if (setjmp(png_jmpbuf(png)))
    {
        std::free(pixels);
        std::free(rows);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, pngRead);
    // Makes libpng refuse an oversized picture while it reads the header, before any row memory is
    // reserved.
    png_set_user_limits(png, png_uint_32(Image::getMaxImageSize()), png_uint_32(Image::getMaxImageSize()));
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const png_byte bitDepth = png_get_bit_depth(png, info);
    png_byte colorType = png_get_color_type(png, info);
    // From here to the update call, the transformations bring every picture to 8 bits per channel.
    // A palette becomes RGB, or RGBA if the file also has transparency, so the palette type never
    // gets as far as the switch in initWithPngData.
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    // Scales small grey values to the full range rather than only widening them: in a 1-bit image,
    // 1 becomes 255.
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    // Turns a transparency chunk into a real alpha channel: grey becomes grey with alpha, RGB
    // becomes RGBA.
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (bitDepth < 8)
        png_set_packing(png);
    // Lets png_read_image make all the passes of an interlaced file itself, so one call is enough
    // for either kind.
    png_set_interlace_handling(png);
    // Applies the transformations to the info structure. The row size and colour type must be
    // asked for after this call; before it they still describe the file, and the buffer would be
    // too small for the expanded pixels.
    png_read_update_info(png, info);
    colorType = png_get_color_type(png, info);

    const size_t rowBytes = png_get_rowbytes(png, info);
    // Deflate expands at most 1032 to 1: a stream too short for the image cannot be one.
    if ((rowBytes + 1) * height > (size - source.offset) * 1032 + 65536)
        png_error(png, "image data too short for its size");
    // Allocated with malloc because the buffer becomes Image::_data unchanged and is freed there.
    pixels = static_cast<unsigned char*>(std::malloc(rowBytes * height));
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!pixels || !rows)
        png_error(png, "out of memory");
    // libpng wants a pointer for each row. They all point into the one block, top row first with
    // no padding, so the result is contiguous.
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = pixels + y * rowBytes;
    png_read_image(png, rows);

    std::free(rows);
    // From here on nothing can jump any more, so the pixels can safely change owner; only the row
    // table and the libpng structures are released.
    png_destroy_read_struct(&png, &info, nullptr);
    result->pixels = pixels;
    result->length = rowBytes * height;
    result->width = int(width);
    result->height = int(height);
    result->colorType = colorType;
    return true;
}

// The destination of an encode. The vector belongs to the caller of encodePng and grows by
// whatever pieces libpng delivers.
struct PngSink
{
    std::vector<unsigned char>* out;
};

void pngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    sink->out->insert(sink->out->end(), data, data + length);
}

// Nothing to do: pngWrite puts the bytes straight into the vector, with no buffer of its own in
// between.
void pngFlush(png_structp) {}

// Encodes tightly packed 8-bit rows, RGBA when alpha is set and RGB otherwise. The data is
// appended to out, so the caller passes an empty vector; after false it may hold the beginning of
// a file and has to be discarded, as savePNG does.
bool encodePng(const unsigned char* pixels, int width, int height, bool alpha, std::vector<unsigned char>* out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngWarn);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    PngSink sink{out};
    // Volatile for the same reason as in decodePng: it is set after setjmp and freed after a jump.
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png)))
    {
        std::free(rows);
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, pngWrite, pngFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Must match the colour type given above: a width of 100 means 400 bytes a row with alpha and
    // 300 without. A wrong stride would shear the picture and read past its end.
    const size_t rowBytes = size_t(width) * (alpha ? 4 : 3);
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * size_t(height)));
    if (!rows)
        png_error(png, "out of memory");
    // The cast only satisfies the libpng signature; the rows are read, not changed.
    for (int y = 0; y < height; ++y)
        rows[y] = const_cast<png_bytep>(pixels + size_t(y) * rowBytes);
    png_write_image(png, rows);
    png_write_end(png, info);
    std::free(rows);
    png_destroy_write_struct(&png, &info);
    return true;
}

// --- JPEG ----------------------------------------------------------------------------------------------

struct JpegError
{
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// Replaces libjpeg's default handler, which would end the process. It logs the formatted message
// and jumps to the setjmp of the running encode or decode.
[[noreturn]] void jpegFail(j_common_ptr cinfo)
{
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    engine::log("Image: JPEG: %s", message);
    longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

void jpegQuiet(j_common_ptr, int) {}

// As with PngResult, the pixels come from malloc and pass to the receiver. components is 1 for
// grey and 3 for RGB, with 8 bits each.
struct JpegResult
{
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    int components = 0;
};

// Decodes to grey or RGB rows with no padding, top row first. Every way out destroys the
// decompressor, and every failing one also leaves result untouched.
bool decodeJpeg(const unsigned char* data, size_t size, JpegResult* result)
{
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    err.mgr.emit_message = jpegQuiet;
    // Assigned after setjmp and freed after a jump, hence volatile; null until the allocation.
    unsigned char* volatile pixels = nullptr;
    if (setjmp(err.jump))
    {
        std::free(pixels);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, (unsigned long)size);
    jpeg_read_header(&cinfo, TRUE);
    // Only the header has been read at this point, so a picture that is too large costs neither
    // the pixel buffer nor the decoding.
    if (!sizeAcceptable(cinfo.image_width, cinfo.image_height))
    {
        engine::log("Image: JPEG of %ux%u refused", cinfo.image_width, cinfo.image_height);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Must be set between reading the header and starting the decompressor. Grey files stay at one
    // byte a pixel; for all others libjpeg is asked to convert to RGB. This choice determines
    // output_components, and through it the render format in initWithJpgData.
    cinfo.out_color_space = cinfo.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    // The output size is valid only after the start call: 640 pixels in RGB make rows of 1920
    // bytes.
    const size_t rowBytes = size_t(cinfo.output_width) * size_t(cinfo.output_components);
    pixels = static_cast<unsigned char*>(std::malloc(rowBytes * cinfo.output_height));
    if (!pixels)
    {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // jpeg_read_scanlines advances output_scanline itself, so the counter serves both as the row
    // index and as the end condition.
    while (cinfo.output_scanline < cinfo.output_height)
    {
        JSAMPROW row = pixels + size_t(cinfo.output_scanline) * rowBytes;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    result->pixels = pixels;
    result->width = int(cinfo.output_width);
    result->height = int(cinfo.output_height);
    result->components = cinfo.output_components;
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Encodes tightly packed RGB rows at quality 100. On success *out is a buffer that libjpeg
// allocated, and the caller must release it with free; on failure *out is null.
bool encodeJpeg(const unsigned char* rgb, int width, int height, unsigned char** out, unsigned long* outSize)
{
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    err.mgr.emit_message = jpegQuiet;
    *out = nullptr;
    *outSize = 0;
    if (setjmp(err.jump))
    {
        jpeg_destroy_compress(&cinfo);
        std::free(*out);
        *out = nullptr;
        return false;
    }
    jpeg_create_compress(&cinfo);
    // With *out null and *outSize 0, as set above, libjpeg allocates the buffer and enlarges it as
    // needed. The final address and size are stored by jpeg_finish_compress, so neither may be
    // used before that.
    jpeg_mem_dest(&cinfo, out, outSize);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so they come after it, and the quality comes
    // after the defaults, which would otherwise overwrite it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(rgb + size_t(cinfo.next_scanline) * size_t(width) * 3);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// --- TIFF ----------------------------------------------------------------------------------------------

struct TiffSource
{
    const unsigned char* data;
    toff_t size;
    toff_t offset;
};

// Behaves like a file read: near the end it delivers fewer bytes than asked, at the end 0. With 10
// bytes left, a request for 16 returns 10.
tmsize_t tiffRead(thandle_t handle, void* buf, tmsize_t size)
{
    auto* src = static_cast<TiffSource*>(handle);
    if (size <= 0 || src->offset >= src->size)
        return 0;
    toff_t n = std::min<toff_t>(toff_t(size), src->size - src->offset);
    std::memcpy(buf, src->data + src->offset, size_t(n));
    src->offset += n;
    return tmsize_t(n);
}

// The source is opened for reading only; returning 0 reports that nothing was written.
tmsize_t tiffWrite(thandle_t, void*, tmsize_t) { return 0; }

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence)
{
    auto* src = static_cast<TiffSource*>(handle);
    uint64_t base = whence == SEEK_SET ? 0 : (whence == SEEK_CUR ? src->offset : src->size);
    // Unsigned addition wraps, so a step backwards that stays inside the file still works: from
    // position 100, an offset of -10 arrives as 2^64 - 10 and gives 90. A step of -110 gives a
    // huge number, which the next test refuses.
    uint64_t target = base + offset; // offsets arrive as unsigned; a "negative" one wraps and fails below
    // The end itself is a valid position, as in a file; reading there yields 0 bytes. On refusal
    // the old position is kept.
    if (target > src->size)
        return toff_t(-1);
    src->offset = target;
    return target;
}

// There is nothing to close: the TiffSource lives on the stack of initWithTiffData and the bytes
// belong to its caller.
int tiffClose(thandle_t) { return 0; }

toff_t tiffSize(thandle_t handle) { return static_cast<TiffSource*>(handle)->size; }

// Returning 0 says that the file cannot be mapped, so libtiff fetches its data through tiffRead
// and tiffSeek.
int tiffMap(thandle_t, void**, toff_t*) { return 0; }

void tiffUnmap(thandle_t, void*, toff_t) {}

void tiffQuiet(const char*, const char*, va_list) {}

} // namespace

// --- Image ---------------------------------------------------------------------------------------------

Image::Image()
    : _data(nullptr), _dataLen(0), _width(0), _height(0), _unpack(false), _fileType(Format::UNKNOWN),
      _renderFormat(PixelFormat::NONE), _mipmaps{}, _numberOfMipmaps(0), _hasPremultipliedAlpha(true)
{
}

Image::~Image() { reset(); }

// Releases the pixels and returns to the state of a new object, apart from _filePath, which has to
// survive because the file loaders set it before initWithImageData calls this.
void Image::reset()
{
    // The level count and the flag must still hold their old values here. With _unpack set, each
    // level is a new[] buffer and _data is only a second pointer to level 0, so freeing _data as
    // well would release it twice. Otherwise the mipmaps point into _data, which is one malloc
    // block.
    if (_unpack)
    {
        for (int i = 0; i < _numberOfMipmaps; ++i)
            delete[] _mipmaps[i].address;
    }
    else
    {
        std::free(_data);
    }
    _data = nullptr;
    _dataLen = 0;
    _width = 0;
    _height = 0;
    _unpack = false;
    _fileType = Format::UNKNOWN;
    _renderFormat = PixelFormat::NONE;
    for (auto& m : _mipmaps)
        m = {nullptr, 0};
    _numberOfMipmaps = 0;
    // True is the starting value for every load, so decoders that do not touch the flag, such as
    // those for PKM, DDS and KTX, leave their image marked as premultiplied.
    _hasPremultipliedAlpha = true;
}

// The longest side accepted for an image: the GL's texture limit or, while that is still 0, the
// default. The decoders share this limit through sizeAcceptable and the libpng user limits.
int Image::getMaxImageSize()
{
    int max = config()->getMaxTextureSize();
    return max > 0 ? max : kDefaultMaxImageSize;
}

// A process-wide setting that is read when a version 2 PVR is loaded. It has no effect on images
// loaded earlier, so it must be set before the files it is meant for.
void Image::setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied)
{
    s_PVRImagesHavePremultipliedAlpha = haveAlphaPremultiplied;
}

// Gives the format an image will have once loaded: the same one if the GL can sample it, otherwise
// what the software decoder produces. PvrLevelWalker depends on these pairs, since it writes 4
// bytes a pixel for PVRTC and 3 for ETC.
PixelFormat Image::getSupportedPixelFormat(PixelFormat format)
{
    if (isPvrtc(format))
        return pvrtcSupported() ? format : PixelFormat::RGBA8888;
    if (format == PixelFormat::ETC)
        return config()->supportsETC() ? format : PixelFormat::RGB888;
    return format;
}

bool Image::hasAlpha() const
{
    const auto* info = pixelFormatTraits(_renderFormat);
    // A format without traits, such as NONE in an empty image, counts as having no alpha.
    return info && info->alpha;
}

bool Image::isCompressed() const
{
    const auto* info = pixelFormatTraits(_renderFormat);
    return info && info->compressed;
}

bool Image::initWithImageFile(const std::string& path)
{
    // The path is stored before reading so that a decoding failure can name the file in the log.
    _filePath = FileUtils::getInstance()->fullPathForFilename(path);
    Data data = FileUtils::getInstance()->getDataFromFile(_filePath);
    // When the file yields no data the function returns before any reset, so the image keeps its
    // earlier pixels although _filePath already names the new file.
    if (data.isNull())
        return false;
    return initWithImageData(data.getBytes(), data.getSize());
}

bool Image::initWithImageFileThreadSafe(const std::string& fullpath)
{
    // Unlike initWithImageFile, this takes the path as it is and skips the lookup by
    // fullPathForFilename, so the caller has to resolve it beforehand.
    _filePath = fullpath;
    Data data = FileUtils::getInstance()->getDataFromFile(fullpath);
    if (data.isNull())
        return false;
    return initWithImageData(data.getBytes(), data.getSize());
}

// Decides by the leading bytes alone; the file name plays no part. Each test checks the length
// before it reads, and the decoders still verify their own headers afterwards. UNKNOWN is not yet
// a failure, since decode then tries TGA, which is not tested for here.
Image::Format Image::detectFormat(const unsigned char* d, ssize_t len)
{
    static const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (!d || len <= 0)
        return Format::UNKNOWN;
    if (len > 8 && std::memcmp(d, kPngSignature, 8) == 0)
        return Format::PNG;
    if (len > 4 && d[0] == 0xFF && d[1] == 0xD8)
        return Format::JPG;
    if (len > 4 && ((d[0] == 'I' && d[1] == 'I' && d[2] == 42 && d[3] == 0) ||
                    (d[0] == 'M' && d[1] == 'M' && d[2] == 0 && d[3] == 42)))
        return Format::TIFF;
    if (len > 12 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WEBP", 4) == 0)
        return Format::WEBP;
    // Version 2 carries its tag at byte 44, version 3 at the very start. Both headers are 52 bytes
    // long, which is why one length test serves the two.
    if (len >= 52 && (std::memcmp(d + 44, "PVR!", 4) == 0 || (std::memcmp(d, "PVR", 3) == 0 && d[3] == 3)))
        return Format::PVR;
    if (len >= 16 && std::memcmp(d, "PKM 10", 6) == 0 && be16(d + 6) == 0)
    {
        unsigned encodedW = be16(d + 8), encodedH = be16(d + 10), w = be16(d + 12), h = be16(d + 14);
        // The encoded size is the real one rounded up to whole 4-pixel blocks, so it may exceed it
        // by 3 at most: a width of 5 is stored as 8 and passes, while 12 would not. The check
        // keeps other data that happens to begin alike from being taken for PKM.
        if (encodedW >= w && encodedW - w < 4 && encodedH >= h && encodedH - h < 4)
            return Format::ETC;
    }
    if (len >= 3 && std::memcmp(d, "DDS", 3) == 0)
        return Format::S3TC;
    if (len >= 4 && std::memcmp(d + 1, "KTX", 3) == 0)
        return Format::ATITC;
    return Format::UNKNOWN;
}

// The common entry for encoded data. The old contents are gone even if the new data turns out to
// be unusable, so a caller that wants to keep them must load into another Image.
bool Image::initWithImageData(const unsigned char* data, ssize_t dataLen)
{
    reset();
    if (!data || dataLen <= 0)
        return false;
    bool ok = decode(data, dataLen);
    if (!ok)
    {
        // Frees whatever a decoder had already stored, such as the levels unpacked before a broken
        // one. The decoders rely on this and often return false without cleaning up their members.
        reset();
        engine::log("Image: cannot decode %s", _filePath.empty() ? "image data" : _filePath.c_str());
    }
    return ok;
}

// Removes a ZTX or gzip wrapper if there is one, then picks the decoder. Only one wrapper is
// removed: what comes out is treated as an image.
bool Image::decode(const unsigned char* data, ssize_t dataLen)
{
    unsigned char* unpacked = nullptr;
    ssize_t unpackedLen = 0;
    if (ZipUtils::isZTXBuffer(data, dataLen))
    {
        unpackedLen = ZipUtils::inflateZTXBuffer(data, dataLen, &unpacked);
        if (unpackedLen <= 0 || !unpacked)
        {
            std::free(unpacked);
            return false;
        }
    }
    else if (ZipUtils::isGZipBuffer(data, dataLen))
    {
        unpackedLen = ZipUtils::inflateMemory(data, dataLen, &unpacked);
        if (unpackedLen <= 0 || !unpacked)
        {
            std::free(unpacked);
            return false;
        }
    }
    // From here on the decoders see the inner bytes and their length, whichever way they arrived;
    // mixing one pointer with the other length would read out of bounds.
    const unsigned char* bytes = unpacked ? unpacked : data;
    const ssize_t length = unpacked ? unpackedLen : dataLen;

    bool ok = false;
    _fileType = detectFormat(bytes, length);
    switch (_fileType)
    {
    case Format::PNG: ok = initWithPngData(bytes, length); break;
    case Format::JPG: ok = initWithJpgData(bytes, length); break;
    case Format::TIFF: ok = initWithTiffData(bytes, length); break;
    case Format::WEBP: ok = initWithWebpData(bytes, length); break;
    case Format::PVR: ok = initWithPVRData(bytes, length); break;
    case Format::ETC: ok = initWithETCData(bytes, length); break;
    case Format::S3TC: ok = initWithS3TCData(bytes, length); break;
    case Format::ATITC: ok = initWithATITCData(bytes, length); break;
    default:
        // TGA is the last resort for data that detectFormat does not recognise. _fileType changes
        // only on success, so a failure is never labelled TGA.
        ok = initWithTGAData(bytes, length) == TGA_OK;
        if (ok)
            _fileType = Format::TGA;
        break;
    }
    // Possible because every decoder copies what it keeps; a decoder that stored a pointer into
    // bytes would be left dangling here. For data without a wrapper this frees null, which does
    // nothing.
    std::free(unpacked);
    return ok;
}

// Takes finished RGBA8888 pixels, top-left packing and all, exactly as they are. The caller states
// through preMulti whether the colours are already multiplied by alpha; nothing is converted.
bool Image::initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height, int, bool preMulti)
{
    reset();
    if (!data || width <= 0 || height <= 0)
        return false;
    const size_t length = size_t(width) * size_t(height) * 4;
    // The signed length is tested for negative values before the cast, which would turn -1 into a
    // huge number and let it pass. Surplus bytes are allowed and ignored: a 2x2 image uses 16.
    if (dataLen < 0 || size_t(dataLen) < length)
    {
        log("Image: %zd bytes of raw data cannot fill %dx%d RGBA pixels", dataLen, width, height);
        return false;
    }
    _data = static_cast<unsigned char*>(std::malloc(length));
    if (!_data)
        return false;
    std::memcpy(_data, data, length);
    _dataLen = ssize_t(length);
    _width = width;
    _height = height;
    _hasPremultipliedAlpha = preMulti;
    _renderFormat = PixelFormat::RGBA8888;
    return true;
}

bool Image::initWithPngData(const unsigned char* data, ssize_t dataLen)
{
    PngResult png;
    if (!decodePng(data, size_t(dataLen), &png))
        return false;
    // Uses the colour type after decodePng's conversions, so four cases cover the usual files. The
    // default branch has to free the pixels itself, because _data does not own them yet.
    switch (png.colorType)
    {
    case PNG_COLOR_TYPE_GRAY: _renderFormat = PixelFormat::I8; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: _renderFormat = PixelFormat::AI88; break;
    case PNG_COLOR_TYPE_RGB: _renderFormat = PixelFormat::RGB888; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: _renderFormat = PixelFormat::RGBA8888; break;
    default: std::free(png.pixels); return false;
    }
    _data = png.pixels;
    _dataLen = ssize_t(png.length);
    _width = png.width;
    _height = png.height;
    _hasPremultipliedAlpha = false;
    // Only RGBA pixels are multiplied by alpha. Grey with alpha stays straight and the flag says
    // so, which means users of AI88 images must look at hasPremultipliedAlpha's underlying value
    // rather than assume it.
    if (_renderFormat == PixelFormat::RGBA8888)
    {
        premultiplyRGBA(_data, size_t(_width) * size_t(_height));
        _hasPremultipliedAlpha = true;
    }
    return true;
}

bool Image::initWithJpgData(const unsigned char* data, ssize_t dataLen)
{
    JpegResult jpeg;
    if (!decodeJpeg(data, size_t(dataLen), &jpeg))
        return false;
    _data = jpeg.pixels;
    _width = jpeg.width;
    _height = jpeg.height;
    _dataLen = ssize_t(size_t(_width) * size_t(_height) * size_t(jpeg.components));
    // decodeJpeg asks for grey or RGB and nothing else, so a count other than 1 means three bytes
    // a pixel.
    _renderFormat = jpeg.components == 1 ? PixelFormat::I8 : PixelFormat::RGB888;
    _hasPremultipliedAlpha = false;
    return true;
}

bool Image::initWithTiffData(const unsigned char* data, ssize_t dataLen)
{
    // libtiff's handlers are global to the process, so they are installed once, on the first TIFF;
    // a static local is initialised only once even when several threads arrive together.
    static const bool quiet = [] {
        TIFFSetErrorHandler(tiffQuiet);
        TIFFSetWarningHandler(tiffQuiet);
        return true;
    }();
    (void)quiet;
    TiffSource source{data, toff_t(dataLen), 0};
    TIFF* tif = TIFFClientOpen("file.tif", "r", &source, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize,
                               tiffMap, tiffUnmap);
    if (!tif)
        return false;
    // The zeros matter: if a tag is missing, its variable stays 0 and sizeAcceptable refuses the
    // image.
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    bool ok = false;
    if (sizeAcceptable(w, h))
    {
        const size_t count = size_t(w) * size_t(h);
        auto* raster = static_cast<uint32_t*>(_TIFFmalloc(tmsize_t(count * sizeof(uint32_t))));
        // Asks for the top row first, since libtiff's plain RGBA call starts at the bottom. The
        // final 0 lets it carry on after a damaged strip instead of giving up.
        if (raster && TIFFReadRGBAImageOriented(tif, w, h, raster, ORIENTATION_TOPLEFT, 0))
        {
            // The pixels move to a malloc block because the raster comes from _TIFFmalloc and must
            // go back through _TIFFfree, whereas reset uses free.
            _data = static_cast<unsigned char*>(std::malloc(count * 4));
            if (_data)
            {
                // The raster holds A, B, G, R from the high byte down: R, G, B, A in memory order.
                for (size_t i = 0; i < count; ++i)
                {
                    uint32_t p = raster[i];
                    _data[i * 4] = (unsigned char)TIFFGetR(p);
                    _data[i * 4 + 1] = (unsigned char)TIFFGetG(p);
                    _data[i * 4 + 2] = (unsigned char)TIFFGetB(p);
                    _data[i * 4 + 3] = (unsigned char)TIFFGetA(p);
                }
                _dataLen = ssize_t(count * 4);
                _width = int(w);
                _height = int(h);
                _renderFormat = PixelFormat::RGBA8888;
                _hasPremultipliedAlpha = true;
                ok = true;
            }
        }
        if (raster)
            _TIFFfree(raster);
    }
    TIFFClose(tif);
    return ok;
}

bool Image::initWithWebpData(const unsigned char* data, ssize_t dataLen)
{
    WebPDecoderConfig config;
    // Fails when the library's version does not fit the headers this was compiled with.
    if (!WebPInitDecoderConfig(&config))
        return false;
    if (WebPGetFeatures(data, size_t(dataLen), &config.input) != VP8_STATUS_OK)
        return false;
    const int w = config.input.width;
    const int h = config.input.height;
    // A negative side would become a very large unsigned number in the cast and be refused with
    // the rest.
    if (!sizeAcceptable(uint32_t(w), uint32_t(h)))
        return false;
    const size_t length = size_t(w) * size_t(h) * 4;
    auto* pixels = static_cast<unsigned char*>(std::malloc(length));
    if (!pixels)
        return false;
    // Premultiplied, like every other image with an alpha channel that reaches a texture.
    config.output.colorspace = MODE_rgbA;
    // Makes libwebp write straight into pixels, which saves a copy. The buffer stays ours:
    // WebPFreeDecBuffer does not release external memory, so the failing path frees it separately.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels;
    config.output.u.RGBA.stride = w * 4;
    config.output.u.RGBA.size = length;
    if (WebPDecode(data, size_t(dataLen), &config) != VP8_STATUS_OK)
    {
        WebPFreeDecBuffer(&config.output);
        std::free(pixels);
        return false;
    }
    WebPFreeDecBuffer(&config.output);
    _data = pixels;
    _dataLen = ssize_t(length);
    _width = w;
    _height = h;
    _renderFormat = PixelFormat::RGBA8888;
    _hasPremultipliedAlpha = true;
    return true;
}

bool Image::initWithPVRData(const unsigned char* data, ssize_t dataLen)
{
    // Each reader checks its own tag before it changes any member, so the second one starts clean
    // when the data is not version 2.
    return initWithPVRv2Data(data, dataLen) || initWithPVRv3Data(data, dataLen);
}

namespace
{

// Walks the levels of a PVR payload. Each level either points into `payload` or, for compressed formats
// the GL lacks, is decoded into a buffer of its own (`unpack`).
struct PvrLevelWalker
{
    PixelFormat fileFormat;   // the format in the file
    PixelFormat renderFormat; // the format the image keeps
    int bitsPerPixel;         // of the render format (uncompressed levels)

    bool walk(unsigned char* payload, size_t payloadLen, size_t dataLength, int maxLevels, int width,
              int height, MipmapInfo* mipmaps, int* count, bool* unpack) const
    {
        size_t offset = 0;
        *count = 0;
        *unpack = false;
        // The soft flags mean that the file is compressed in a way the GL lacks, so levels must be
        // decoded. They follow from getSupportedPixelFormat having returned a format other than
        // the file's.
        const bool pvrtc = isPvrtc(fileFormat);
        const bool etc = fileFormat == PixelFormat::ETC;
        const bool softPvrtc = pvrtc && renderFormat != fileFormat;
        const bool softEtc = etc && renderFormat != fileFormat;
        while (offset < dataLength && *count < maxLevels)
        {
            // Protects the mipmaps array. Version 2 passes a maximum one above MIPMAP_MAX, so data
            // left over after the last slot ends in a failure here instead of being dropped
            // silently.
            if (*count >= Image::MIPMAP_MAX)
                return false;
            size_t blocksX, blocksY, blockBits;
            if (pvrtc)
            {
                const bool two = isPvrtc2(fileFormat);
                // PVRTC needs at least 2 by 2 blocks however small the level is. A 4x4 level at 4
                // bits would be a single block, but it occupies 2 * 2 * 8 = 32 bytes. Blocks cover
                // 8x4 pixels at 2 bits and 4x4 at 4 bits, 8 bytes either way.
                blocksX = size_t(std::max(2, width / (two ? 8 : 4)));
                blocksY = size_t(std::max(2, height / 4));
                blockBits = size_t(two ? 8 * 4 * 2 : 4 * 4 * 4);
            }
            else if (etc)
            {
                // Rounds up to whole blocks: 5 pixels need 2 blocks, and a 1-pixel level still
                // needs one.
                blocksX = size_t((width + 3) / 4);
                blocksY = size_t((height + 3) / 4);
                blockBits = 4 * 4 * 4;
            }
            else
            {
                blocksX = size_t(width);
                blocksY = size_t(height);
                blockBits = size_t(bitsPerPixel);
            }
            const size_t levelSize = blocksX * blocksY * (blockBits / 8);
            // Never more than what is left, so offset cannot pass dataLength and the subtraction
            // cannot wrap on the next round.
            const size_t packet = std::min(levelSize, dataLength - offset);
            const unsigned char* level = payload + offset;
            MipmapInfo& mip = mipmaps[*count];
            if (softPvrtc || softEtc)
            {
                // A decoder needs the complete level, so a shortened packet is refused here,
                // before the output buffer is reserved.
                const size_t needed = softPvrtc ? pvrtcLevelSize(width, height, isPvrtc2(fileFormat))
                                                : etc1LevelSize(width, height);
                if (packet < needed)
                    return false;
                const size_t pixelSize = softPvrtc ? 4 : 3;
                const size_t outLen = size_t(width) * size_t(height) * pixelSize;
                // new[] rather than malloc, because reset releases unpacked levels with delete[].
                // The nothrow form turns lack of memory into a failed load.
                auto* out = new (std::nothrow) unsigned char[outLen]();
                if (!out)
                    return false;
                bool decoded = softPvrtc
                                   ? pvrtcDecode(level, packet, out, width, height, isPvrtc2(fileFormat))
                                   : etc1Decode(level, packet, out, width, height, 3, width * 3);
                *unpack = true;
                mip = {out, int(outLen)};
                ++*count; // owned from here on, even when the decode failed
                if (!decoded)
                    return false;
            }
            else
            {
                // No copy: the level points into the payload, which must therefore become _data
                // and live as long as the mipmaps.
                mip = {const_cast<unsigned char*>(level), int(packet)};
                ++*count;
            }
            offset += packet;
            // Each side halves, rounding down, and stops at 1: 8x2 is followed by 4x1, 2x1 and
            // 1x1.
            width = std::max(width >> 1, 1);
            height = std::max(height >> 1, 1);
        }
        (void)payloadLen;
        // An empty payload produces no levels and counts as a failure.
        return *count > 0;
    }
};

} // namespace

// Takes the PVR payload copy: uncompressed levels were unpacked into their own buffer, so the copy goes;
// otherwise the copy is the image data.
bool Image::adoptPvrPayload(unsigned char* copy, size_t payloadLen, int width, int height)
{
    _width = width;
    _height = height;
    if (_unpack)
    {
        std::free(copy);
        // Only a second pointer to level 0, whose buffer still belongs to the mipmap entry; that
        // is why reset leaves _data alone while _unpack is set.
        _data = _mipmaps[0].address;
        _dataLen = _mipmaps[0].len;
    }
    else
    {
        _data = copy;
        _dataLen = ssize_t(payloadLen);
    }
    return true;
}

bool Image::initWithPVRv2Data(const unsigned char* data, ssize_t dataLen)
{
    if (dataLen < 52 || std::memcmp(data + 44, "PVR!", 4) != 0)
        return false;
    // Version 2 files do not tell this code whether their colours are premultiplied, so the
    // process-wide setting decides.
    _hasPremultipliedAlpha = s_PVRImagesHavePremultipliedAlpha;
    PixelFormat fileFormat;
    if (!pvr2Format(le32(data + 16) & 0xFF, &fileFormat))
    {
        engine::log("Image: PVR format byte 0x%02x is not supported", le32(data + 16) & 0xFF);
        return false;
    }
    if (fileFormat == PixelFormat::BGRA8888 && !config()->supportsBGRA8888())
        return false;
    const PixelFormat renderFormat = getSupportedPixelFormat(fileFormat);
    const auto* info = pixelFormatTraits(renderFormat);
    if (!info)
        return false;
    // The height comes before the width in this header, at byte 4 and byte 8.
    const uint32_t width = le32(data + 8);
    const uint32_t height = le32(data + 4);
    if (!sizeAcceptable(width, height))
        return false;
    const size_t payloadLen = size_t(dataLen) - 52;
    const size_t dataLength = le32(data + 20);
    // The length stated in the file steers the walk, so it must not exceed the bytes that really
    // follow the 52-byte header.
    if (dataLength > payloadLen)
        return false;

    // At least one byte, since malloc(0) may return null and would look like lack of memory.
    auto* copy = static_cast<unsigned char*>(std::malloc(payloadLen ? payloadLen : 1));
    if (!copy)
        return false;
    std::memcpy(copy, data + 52, payloadLen);
    PvrLevelWalker walker{fileFormat, renderFormat, info->bpp};
    _renderFormat = renderFormat;
    // This reader takes no level count from the header: levels are taken until dataLength is used
    // up. After a failure the copy is freed here, while levels already unpacked are freed by
    // reset, which finds them through _unpack and the count.
    if (!walker.walk(copy, payloadLen, dataLength, MIPMAP_MAX + 1, int(width), int(height), _mipmaps,
                     &_numberOfMipmaps, &_unpack))
    {
        std::free(copy);
        return false;
    }
    return adoptPvrPayload(copy, payloadLen, int(width), int(height));
}

bool Image::initWithPVRv3Data(const unsigned char* data, ssize_t dataLen)
{
    // Read little-endian, this is the "PVR" and 3 that detectFormat looks for in the first four
    // bytes.
    if (dataLen < 52 || le32(data) != 0x03525650)
        return false;
    const uint64_t pixelFormat = le64(data + 8);
    const bool isDxt = pixelFormat == 7 || pixelFormat == 9 || pixelFormat == 11;
    if (isDxt && !config()->supportsS3TC())
        return false;
    if (pixelFormat == kPvr3Bgra8888 && !config()->supportsBGRA8888())
        return false;
    PixelFormat fileFormat;
    if (!pvr3Format(pixelFormat, &fileFormat))
    {
        engine::log("Image: PVR pixel format 0x%016llx is not supported", (unsigned long long)pixelFormat);
        return false;
    }
    const PixelFormat renderFormat = getSupportedPixelFormat(fileFormat);
    const auto* info = pixelFormatTraits(renderFormat);
    if (!info)
        return false;
    if (le32(data + 4) & 2)
        _hasPremultipliedAlpha = true;
    const uint32_t height = le32(data + 24);
    const uint32_t width = le32(data + 28);
    if (!sizeAcceptable(width, height))
        return false;
    // Held in 64 bits so that adding 52 cannot wrap, even when the file claims 4294967295 bytes of
    // metadata.
    const uint64_t metadataLength = le32(data + 48);
    if (52 + metadataLength > uint64_t(dataLen))
        return false;
    uint32_t levels = le32(data + 44);
    // A count of 0 is taken as the base level alone.
    if (levels == 0)
        levels = 1;
    if (levels > uint32_t(MIPMAP_MAX))
    {
        engine::log("Image: PVR with %u mipmaps refused", levels);
        return false;
    }
    // Cannot go negative after the metadata check above. The levels begin right behind the
    // metadata.
    const size_t payloadLen = size_t(dataLen) - 52 - size_t(metadataLength);
    auto* copy = static_cast<unsigned char*>(std::malloc(payloadLen ? payloadLen : 1));
    if (!copy)
        return false;
    std::memcpy(copy, data + 52 + metadataLength, payloadLen);
    PvrLevelWalker walker{fileFormat, renderFormat, info->bpp};
    _renderFormat = renderFormat;
    bool ok = walker.walk(copy, payloadLen, payloadLen, int(levels), int(width), int(height), _mipmaps,
                          &_numberOfMipmaps, &_unpack);
    // The walk stops quietly when the payload ends. Here the file states its number of levels, so
    // finding fewer means that it was cut short.
    if (ok && _numberOfMipmaps != int(levels))
    {
        engine::log("Image: PVR levels run past the end of the data");
        ok = false;
    }
    if (!ok)
    {
        std::free(copy);
        return false;
    }
    return adoptPvrPayload(copy, payloadLen, int(width), int(height));
}

// Reads a PKM file: a 16-byte header with big-endian sizes, then one level of ETC1 blocks. It is
// decoded to RGB888 without asking the GL, unlike ETC inside a PVR, which stays compressed where
// supported.
bool Image::initWithETCData(const unsigned char* data, ssize_t dataLen)
{
    if (dataLen < 16)
        return false;
    // The real size is used here, not the padded one at bytes 8 and 10; etc1LevelSize does the
    // rounding to blocks.
    const int width = be16(data + 12);
    const int height = be16(data + 14);
    if (!sizeAcceptable(uint32_t(width), uint32_t(height)))
        return false;
    const size_t needed = etc1LevelSize(width, height);
    if (size_t(dataLen) - 16 < needed)
    {
        engine::log("Image: PKM data is shorter than its %dx%d blocks", width, height);
        return false;
    }
    const size_t length = size_t(width) * size_t(height) * 3;
    _data = static_cast<unsigned char*>(std::malloc(length));
    if (!_data)
        return false;
    if (!etc1Decode(data + 16, size_t(dataLen) - 16, _data, width, height, 3, width * 3))
    {
        std::free(_data);
        // Cleared so that the reset after the failure does not free the block a second time.
        _data = nullptr;
        return false;
    }
    _dataLen = ssize_t(length);
    _width = width;
    _height = height;
    _renderFormat = PixelFormat::RGB888;
    return true;
}

namespace
{

// One entry of the plan that the DDS and KTX readers make before allocating, so that every size is
// checked and the total is known first. For DDS the offset counts from the end of the 128-byte
// header, for KTX from the start of the file.
struct BlockLevel
{
    size_t offset; // of the compressed level in the payload
    size_t size;   // compressed bytes
    int width, height;
};

} // namespace

bool Image::initWithS3TCData(const unsigned char* data, ssize_t dataLen)
{
    // detectFormat compares only three characters; the fourth, a space, is required here. The
    // length test covers all the header reads below.
    if (dataLen < 128 || std::memcmp(data, "DDS ", 4) != 0)
        return false;
    const uint32_t height = le32(data + 12);
    const uint32_t width = le32(data + 16);
    uint32_t levels = le32(data + 28);
    // Both 0 and 1 mean that there is just the base level.
    if (levels <= 1)
        levels = 1;
    if (levels > uint32_t(MIPMAP_MAX))
    {
        engine::log("Image: DDS with %u mipmaps refused", levels);
        return false;
    }
    BlockVariant variant;
    PixelFormat compressedFormat;
    if (std::memcmp(data + 84, "DXT1", 4) == 0)
    {
        variant = BlockVariant::Opaque;
        compressedFormat = PixelFormat::S3TC_DXT1;
    }
    else if (std::memcmp(data + 84, "DXT3", 4) == 0)
    {
        variant = BlockVariant::ExplicitAlpha;
        compressedFormat = PixelFormat::S3TC_DXT3;
    }
    else if (std::memcmp(data + 84, "DXT5", 4) == 0)
    {
        variant = BlockVariant::InterpolatedAlpha;
        compressedFormat = PixelFormat::S3TC_DXT5;
    }
    else
    {
        engine::log("Image: DDS without DXT1, DXT3 or DXT5 data refused");
        return false;
    }
    if (!sizeAcceptable(width, height))
        return false;

    const unsigned char* payload = data + 128;
    const size_t payloadLen = size_t(dataLen) - 128;
    std::vector<BlockLevel> plan;
    size_t offset = 0;
    size_t decodedTotal = 0;
    uint32_t w = width, h = height;
    // Ends early once both sides have reached 0, even if the header asks for more levels. A 4x1
    // texture that claims 6 gets 4x1, 2x1 and 1x1, three in all, as a side that is already 0
    // counts as 1.
    for (uint32_t i = 0; i < levels && (w || h); ++i)
    {
        const int lw = int(w ? w : 1), lh = int(h ? h : 1);
        const size_t size = s3tcLevelSize(lw, lh, variant);
        // offset never exceeds payloadLen, because each level passes this test before it is added,
        // so the difference cannot wrap.
        if (size > payloadLen - offset)
        {
            engine::log("Image: DDS levels run past the end of the data");
            return false;
        }
        plan.push_back({offset, size, lw, lh});
        offset += size;
        decodedTotal += size_t(lw) * size_t(lh) * 4;
        w >>= 1;
        h >>= 1;
    }

    // Two ways to fill the same members: keep the blocks as they are, or decode every level to
    // RGBA8888. In both, all levels share the single _data block and _unpack stays false, so reset
    // frees them with one call.
    if (keepsCompressed(config()->supportsS3TC(), compressedFormat))
    {
        _data = static_cast<unsigned char*>(std::malloc(payloadLen ? payloadLen : 1));
        if (!_data)
            return false;
        std::memcpy(_data, payload, payloadLen);
        _dataLen = ssize_t(payloadLen);
        _renderFormat = compressedFormat;
        for (const BlockLevel& level : plan)
            _mipmaps[_numberOfMipmaps++] = {_data + level.offset, int(level.size)};
    }
    else
    {
        // One block for all decoded levels, packed one after another: an 8x8 texture with levels
        // 8x8, 4x4, 2x2 and 1x1 takes 256 + 64 + 16 + 4 = 340 bytes.
        _data = static_cast<unsigned char*>(std::calloc(decodedTotal, 1));
        if (!_data)
            return false;
        _dataLen = ssize_t(decodedTotal);
        _renderFormat = PixelFormat::RGBA8888;
        size_t out = 0;
        for (const BlockLevel& level : plan)
        {
            s3tcDecode(payload + level.offset, level.size, _data + out, level.width, level.height, variant);
            const size_t len = size_t(level.width) * size_t(level.height) * 4;
            _mipmaps[_numberOfMipmaps++] = {_data + out, int(len)};
            out += len;
        }
    }
    _width = int(width);
    _height = int(height);
    return true;
}

bool Image::initWithATITCData(const unsigned char* data, ssize_t dataLen)
{
    // All header fields read below lie within the first 64 bytes.
    if (dataLen < 64)
        return false;
    const uint32_t internalFormat = le32(data + 28);
    const uint32_t width = le32(data + 36);
    const uint32_t height = le32(data + 40);
    uint32_t levels = le32(data + 56);
    const uint32_t keyValueLength = le32(data + 60);
    BlockVariant variant;
    PixelFormat compressedFormat;
    switch (internalFormat)
    {
    case 0x87EE:
        variant = BlockVariant::InterpolatedAlpha;
        compressedFormat = PixelFormat::ATC_INTERPOLATED_ALPHA;
        break;
    case 0x8C93:
        variant = BlockVariant::ExplicitAlpha;
        compressedFormat = PixelFormat::ATC_EXPLICIT_ALPHA;
        break;
    case 0x8C92:
        variant = BlockVariant::Opaque;
        compressedFormat = PixelFormat::ATC_RGB;
        break;
    default:
        engine::log("Image: KTX internal format 0x%x is not supported", internalFormat);
        return false;
    }
    if (levels == 0)
        levels = 1;
    if (levels > uint32_t(MIPMAP_MAX))
    {
        engine::log("Image: KTX with %u mipmaps refused", levels);
        return false;
    }
    if (!sizeAcceptable(width, height))
        return false;
    const size_t length = size_t(dataLen);
    // The key and value data between the header and the first level is skipped, not read.
    const size_t firstLevel = 64 + size_t(keyValueLength);
    if (firstLevel > length)
        return false;

    std::vector<BlockLevel> plan;
    size_t offset = firstLevel;
    size_t decodedTotal = 0;
    int w = int(width), h = int(height);
    for (uint32_t i = 0; i < levels; ++i)
    {
        // Each level starts with a 4-byte size word. offset is at most length here, so the
        // difference cannot wrap.
        if (length - offset < 4)
            return false;
        // Unlike DDS, the size comes from the file instead of being computed, so it says nothing
        // yet about whether the level holds enough blocks.
        const size_t size = le32(data + offset);
        offset += 4;
        if (size > length - offset)
        {
            engine::log("Image: KTX levels run past the end of the data");
            return false;
        }
        plan.push_back({offset, size, w, h});
        offset += size;
        decodedTotal += size_t(w) * size_t(h) * 4;
        w = std::max(w >> 1, 1);
        h = std::max(h >> 1, 1);
    }

    if (keepsCompressed(config()->supportsATITC(), compressedFormat))
    {
        // Everything from the first level on, size words included.
        const size_t start = firstLevel + 4;
        // Cannot wrap: there is at least one level, and the loop above found its size word inside
        // the file.
        const size_t copyLen = length - start;
        _data = static_cast<unsigned char*>(std::malloc(copyLen ? copyLen : 1));
        if (!_data)
            return false;
        std::memcpy(_data, data + start, copyLen);
        _dataLen = ssize_t(copyLen);
        _renderFormat = compressedFormat;
        // Offsets in the plan count from the start of the file, so start is taken off: the first
        // level lands at 0, and the second at the first one's size plus 4 for its size word.
        for (const BlockLevel& level : plan)
            _mipmaps[_numberOfMipmaps++] = {_data + (level.offset - start), int(level.size)};
    }
    else
    {
        _data = static_cast<unsigned char*>(std::calloc(decodedTotal, 1));
        if (!_data)
            return false;
        _dataLen = ssize_t(decodedTotal);
        _renderFormat = PixelFormat::RGBA8888;
        size_t out = 0;
        for (const BlockLevel& level : plan)
        {
            // The stated size has only been compared with the end of the file, so the decoder
            // reports here whether it suffices for these dimensions. _data is left for reset to
            // free.
            if (!atitcDecode(data + level.offset, level.size, _data + out, level.width, level.height, variant))
            {
                engine::log("Image: KTX level of %dx%d holds too few blocks", level.width, level.height);
                return false;
            }
            const size_t len = size_t(level.width) * size_t(level.height) * 4;
            _mipmaps[_numberOfMipmaps++] = {_data + out, int(len)};
            out += len;
        }
    }
    _width = int(width);
    _height = int(height);
    return true;
}

// Reads true-colour, grey and run-length true-colour TGA files. Because it also receives
// unrecognised data, it checks everything it can before allocating. Members are set only at the
// very end, and decode looks at nothing but whether the status is TGA_OK.
Image::TGAStatus Image::initWithTGAData(const unsigned char* data, ssize_t dataLen)
{
    if (!data || dataLen < 18)
        return TGA_ERROR_MEMORY;
    const size_t length = size_t(dataLen);
    const int type = data[2];
    if (type == 1)
        return TGA_ERROR_INDEXED_COLOR;
    if (type != 2 && type != 3 && type != 10)
        return TGA_ERROR_COMPRESSED_FILE;
    const uint32_t width = le16(data + 12);
    const uint32_t height = le16(data + 14);
    const int depth = data[16];
    const bool topLeft = (data[17] & 0x20) != 0;
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32)
        return TGA_ERROR_COMPRESSED_FILE;
    if (!sizeAcceptable(width, height))
        return TGA_ERROR_READING_FILE;
    const size_t bpp = size_t(depth) / 8;

    // Pixels follow the image-ID field and any colour map.
    size_t offset = 18 + size_t(data[0]);
    // Entry sizes are rounded up to whole bytes. With a 10-byte ID and 256 entries of 24 bits, the
    // pixels start at 18 + 10 + 768 = 796.
    if (data[1] == 1)
        offset += size_t(le16(data + 5)) * ((size_t(data[7]) + 7) / 8);
    if (offset > length)
        return TGA_ERROR_READING_FILE;

    const size_t pixelCount = size_t(width) * size_t(height);
    const size_t total = pixelCount * bpp;
    // Uncompressed data has a known length, so a short file is refused outright before the buffer
    // is reserved.
    if (type != 10 && total > length - offset)
        return TGA_ERROR_READING_FILE;
    // A run-length packet covers at most 128 pixels: fewer bytes than that cannot describe the image.
    if (type == 10 && (pixelCount + 127) / 128 * (1 + bpp) > length - offset)
        return TGA_ERROR_READING_FILE;
    // Zeroed, because a run-length stream may end early; the pixels it does not reach then stay 0
    // instead of holding old memory.
    auto* pixels = static_cast<unsigned char*>(std::calloc(total, 1));
    if (!pixels)
        return TGA_ERROR_MEMORY;

    if (type != 10)
    {
        std::memcpy(pixels, data + offset, total);
    }
    else
    {
        // Run-length packets; never past the image, and stop at the end of the buffer.
        size_t written = 0;
        size_t pos = offset;
        while (written < pixelCount && pos < length)
        {
            const unsigned char packet = data[pos++];
            // The low seven bits hold the count less one, the top bit the kind: 0x83 repeats one
            // pixel 4 times, 0x03 is followed by 4 separate pixels.
            const size_t count = size_t(packet & 0x7F) + 1;
            if (packet & 0x80)
            {
                if (bpp > length - pos)
                    break;
                // A run that is longer than the rest of the image is cut off, so written never
                // passes pixelCount.
                for (size_t i = 0; i < count && written < pixelCount; ++i, ++written)
                    std::memcpy(pixels + written * bpp, data + pos, bpp);
                pos += bpp;
            }
            else
            {
                for (size_t i = 0; i < count && written < pixelCount; ++i, ++written)
                {
                    if (bpp > length - pos)
                    {
                        // The break leaves only the inner loop; moving pos to the end stops the
                        // outer one as well, so a leftover partial pixel is not taken for a
                        // packet.
                        pos = length;
                        break;
                    }
                    std::memcpy(pixels + written * bpp, data + pos, bpp);
                    pos += bpp;
                }
            }
        }
    }

    // TGA stores blue first, so the first and third bytes change places to give RGB or RGBA.
    // Pixels of one or two bytes have no such bytes to swap.
    if (bpp >= 3)
    {
        for (size_t i = 0; i < pixelCount; ++i)
            std::swap(pixels[i * bpp], pixels[i * bpp + 2]);
    }
    if (topLeft)
    {
        const size_t rowBytes = size_t(width) * bpp;
        std::vector<unsigned char> row(rowBytes);
        // Swaps rows from the outside in. Half the height is enough, and the middle row of an odd
        // height stays put: with 5 rows, 0 changes with 4 and 1 with 3.
        for (size_t y = 0; y < height / 2; ++y)
        {
            unsigned char* a = pixels + y * rowBytes;
            unsigned char* b = pixels + (height - 1 - y) * rowBytes;
            std::memcpy(row.data(), a, rowBytes);
            std::memcpy(a, b, rowBytes);
            std::memcpy(b, row.data(), rowBytes);
        }
    }

    PixelFormat format = PixelFormat::NONE;
    if (type == 3)
    {
        if (depth == 8)
            format = PixelFormat::I8;
    }
    else if (depth == 32)
        format = PixelFormat::RGBA8888;
    else if (depth == 24)
        format = PixelFormat::RGB888;
    else if (depth == 16)
        format = PixelFormat::RGB5A1;
    // Reached by combinations that passed the separate tests of type and depth but have no render
    // format, such as grey at 16 bits or true colour at 8. The pixels are still local, so they are
    // freed here.
    if (format == PixelFormat::NONE)
    {
        std::free(pixels);
        return TGA_ERROR_COMPRESSED_FILE;
    }
    _data = pixels;
    _dataLen = ssize_t(total);
    _width = int(width);
    _height = int(height);
    _renderFormat = format;
    // Colours are kept as stored, even for 32-bit files; no multiplication by alpha takes place.
    _hasPremultipliedAlpha = false;
    return TGA_OK;
}

// --- saving --------------------------------------------------------------------------------------------

bool Image::saveToFile(const std::string& filename, bool isToRGB)
{
    // Block-compressed and small formats have no plain 3- or 4-byte pixels for the encoders to
    // read. Only the base level is saved, which lies at the start of _data.
    if (!_data || _width <= 0 || _height <= 0 || _unpack ||
        (_renderFormat != PixelFormat::RGBA8888 && _renderFormat != PixelFormat::RGB888))
    {
        engine::log("Image: only 8-bit RGB and RGBA images can be saved (%s)", filename.c_str());
        return false;
    }
    std::string lower = filename;
    // The lambda takes unsigned char because tolower is undefined for negative values, which plain
    // char can give for non-ASCII letters.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // A name containing .png in either case selects PNG, and every other name gets JPEG. isToRGB
    // therefore matters only for PNG, as JPEG has no alpha to drop.
    if (lower.find(".png") != std::string::npos)
        return savePNG(filename, isToRGB);
    return saveJPG(filename);
}

namespace
{

// RGB rows from RGBA (alpha dropped) or a copy of RGB rows.
std::vector<unsigned char> rgbPixels(const unsigned char* data, size_t count, bool hasAlphaChannel)
{
    // Always a new, tightly packed buffer, so the encoders get the same layout from both formats.
    // Colours are copied as they are: premultiplied ones look as if laid over black once the alpha
    // is gone.
    std::vector<unsigned char> rgb(count * 3);
    for (size_t i = 0; i < count; ++i)
    {
        const unsigned char* src = data + i * (hasAlphaChannel ? 4 : 3);
        rgb[i * 3] = src[0];
        rgb[i * 3 + 1] = src[1];
        rgb[i * 3 + 2] = src[2];
    }
    return rgb;
}

} // namespace

bool Image::savePNG(const std::string& filePath, bool isToRGB)
{
    const size_t count = size_t(_width) * size_t(_height);
    const bool rgba = _renderFormat == PixelFormat::RGBA8888;
    const bool withAlpha = rgba && !isToRGB;
    std::vector<unsigned char> pixels;
    if (withAlpha)
    {
        // Works on a copy, because the division below must not change the image itself.
        pixels.assign(_data, _data + count * 4);
        // PNG stores straight alpha.
        if (_hasPremultipliedAlpha)
        {
            for (size_t i = 0; i < count; ++i)
            {
                unsigned char* p = &pixels[i * 4];
                // Avoids dividing by zero. The colour of a fully transparent pixel cannot be
                // recovered from its premultiplied value anyway.
                if (p[3] == 0)
                    continue;
                // Undoes the multiplication with rounding: 100 at alpha 128 gives (25500 + 64) /
                // 128 = 199, close to the 200 that premultiplyRGBA started from. The limit of 255
                // catches colours greater than their alpha, which would not fit a byte.
                for (int c = 0; c < 3; ++c)
                    p[c] = (unsigned char)std::min(255u, (p[c] * 255u + p[3] / 2u) / p[3]);
            }
        }
    }
    else
    {
        pixels = rgbPixels(_data, count, rgba);
    }
    std::vector<unsigned char> encoded;
    // withAlpha must agree with the layout chosen above, since encodePng derives its row length
    // from it. The file is touched only after the whole image has been encoded.
    if (!encodePng(pixels.data(), _width, _height, withAlpha, &encoded))
        return false;
    return FileUtils::writeFileAtomically(filePath, encoded.data(), encoded.size());
}

bool Image::saveJPG(const std::string& filePath)
{
    const size_t count = size_t(_width) * size_t(_height);
    // JPEG has no alpha channel, so RGBA pixels lose theirs here without being divided by it
    // first.
    std::vector<unsigned char> rgb = rgbPixels(_data, count, _renderFormat == PixelFormat::RGBA8888);
    unsigned char* encoded = nullptr;
    unsigned long encodedSize = 0;
    if (!encodeJpeg(rgb.data(), _width, _height, &encoded, &encodedSize))
        return false;
    bool ok = FileUtils::writeFileAtomically(filePath, encoded, encodedSize);
    // The buffer was allocated inside libjpeg with malloc, so it is released with free, whether or
    // not the file could be written.
    std::free(encoded);
    return ok;
}

} // namespace engine
