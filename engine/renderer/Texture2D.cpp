/*
 * Turns raw bytes, decoded images and rendered text into GL textures and keeps what the renderer
 * asks about them later. The init methods all end in initWithMipmaps, which checks the input,
 * makes a new GL name, uploads the levels and resets the fields; the image and text paths may
 * first convert pixels through convertDataToFormat. Texture objects are registered by GL name, so
 * a draw command holding only a name can ask for the content version, which moves whenever texels
 * or filtering may have changed. For images a map of fully opaque texels is also kept, and
 * isOpaqueUnder consults it for a quad. Initialising, updating, refiltering and destroying a
 * texture that has a name issue GL calls, so they need the context current.
 */
#include "engine/renderer/Texture2D.h"

#include "engine/core/Configuration.h"
#include "engine/core/Data.h"
#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/platform/Device.h"
#include "engine/platform/FontDefinition.h"
#include "engine/platform/Image.h"
#include "engine/renderer/GLExtensions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_map>

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif
#ifndef GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG
// The four names are tested through the first one only: a header that defines it is taken to
// define the other three as well.
#define GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG 0x8C00
#define GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG 0x8C01
#define GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG 0x8C02
#define GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG 0x8C03
#endif

namespace engine
{

namespace
{

// Commands name textures by their GL name; this finds the texture that holds each name now. GLES promises
// nothing about the size of names, so they are keys, not places.
std::unordered_map<GLuint, const Texture2D*>& texturesByName()
{
    // Never destroyed: textures held by other statics may outlive any static here.
    static auto* textures = new std::unordered_map<GLuint, const Texture2D*>();
    return *textures;
}

} // namespace


namespace
{

using PF = Texture2D::PixelFormat;

// Read by initWithImage without a format and by initWithString. Changing it affects later inits
// only; textures already uploaded keep their format.
Texture2D::PixelFormat s_defaultAlphaPixelFormat = PF::DEFAULT;

// Fills the format and type columns of compressed rows. A compressed upload passes only the
// internal format, and updateWithData refuses compressed textures, so these values do not reach
// the GL from here.
constexpr GLenum kAllBits = 0xFFFFFFFFu;

// The GL's names of each format; bits, compression and alpha come from the platform's traits of it.
const Texture2D::PixelFormatInfoMap& formatTable()
{
    // Built once, on first use, and never changed after, so references and iterators into it stay
    // valid for the whole run.
    static const Texture2D::PixelFormatInfoMap table = []
    {
        static const struct
        {
            PF pixelFormat;
            GLenum internalFormat;
            GLenum format;
            GLenum type;
        } kGLNames[] = {
            {PF::BGRA8888, GL_BGRA, GL_BGRA, GL_UNSIGNED_BYTE},
            {PF::RGBA8888, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE},
            {PF::RGBA4444, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
            {PF::RGB5A1, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
            {PF::RGB565, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
            {PF::RGB888, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE},
            {PF::A8, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE},
            {PF::I8, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE},
            {PF::AI88, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE},
            {PF::PVRTC2, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, kAllBits, kAllBits},
            {PF::PVRTC2A, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, kAllBits, kAllBits},
            {PF::PVRTC4, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, kAllBits, kAllBits},
            {PF::PVRTC4A, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, kAllBits, kAllBits},
        };
        Texture2D::PixelFormatInfoMap map;
        for (const auto& names : kGLNames)
        {
            const PixelFormatTraits* traits = pixelFormatTraits(names.pixelFormat);
            // A format without platform traits is left out of the table. initWithMipmaps then
            // refuses it and getBitsPerPixelForFormat answers 0 for it.
            if (traits != nullptr)
                map.emplace(names.pixelFormat,
                            Texture2D::PixelFormatInfo{names.internalFormat, names.format, names.type,
                                                       traits->bpp, traits->compressed, traits->alpha});
        }
        return map;
    }();
    return table;
}

// Weighted brightness in integers: the weights add up to 1000 and the 500 rounds to the nearest
// value. Pure red (255, 0, 0) gives (76245 + 500) / 1000 = 76, and white gives exactly 255, so the
// result fits a byte.
inline unsigned char grey(unsigned r, unsigned g, unsigned b)
{
    return static_cast<unsigned char>((r * 299 + g * 587 + b * 114 + 500) / 1000);
}

// Stores the value in the machine's own byte order, which is how the GL reads the packed 16-bit
// types. The copy through memcpy avoids writing a byte buffer through a uint16_t pointer.
inline void store16(unsigned char* out, ssize_t pixel, unsigned value)
{
    const uint16_t v = static_cast<uint16_t>(value);
    std::memcpy(out + pixel * 2, &v, 2);
}

// Source channels of one pixel, read as (R, G, B, A); grey sources repeat their intensity.
struct Rgba
{
    unsigned r, g, b, a;
};

// Runs one loop for all source formats: read(i) unpacks source pixel i, and the switch packs it
// into the target. On success the caller owns *outData and must delete[] it. On an unknown target
// or a failed allocation it returns false and leaves both outputs untouched, which
// convertDataToFormat relies on.
template <typename Read>
bool convertPixels(ssize_t pixels, PF target, Read read, unsigned char** outData, ssize_t* outDataLen,
                   bool sourceIsGrey)
{
    int bytesPerPixel = 0;
    switch (target)
    {
    case PF::RGBA8888:
        bytesPerPixel = 4;
        break;
    case PF::RGB888:
        bytesPerPixel = 3;
        break;
    case PF::RGB565:
    case PF::AI88:
    case PF::RGBA4444:
    case PF::RGB5A1:
        bytesPerPixel = 2;
        break;
    case PF::A8:
    case PF::I8:
        bytesPerPixel = 1;
        break;
    default:
        return false;
    }
    const ssize_t length = pixels * bytesPerPixel;
    // The nothrow form turns lack of memory into a false result instead of an exception. A source
    // shorter than one pixel, such as 3 bytes of RGBA8888, gives length 0, and one byte is still
    // allocated.
    unsigned char* out = new (std::nothrow) unsigned char[length > 0 ? length : 1];
    if (out == nullptr)
    {
        return false;
    }
    for (ssize_t i = 0; i < pixels; ++i)
    {
        const Rgba p = read(i);
        // For equal channels the weighted sum gives the same value back, so the flag saves the
        // arithmetic without changing the result.
        const unsigned i8 = sourceIsGrey ? p.r : grey(p.r, p.g, p.b);
        switch (target)
        {
        case PF::RGBA8888:
            out[i * 4 + 0] = static_cast<unsigned char>(p.r);
            out[i * 4 + 1] = static_cast<unsigned char>(p.g);
            out[i * 4 + 2] = static_cast<unsigned char>(p.b);
            out[i * 4 + 3] = static_cast<unsigned char>(p.a);
            break;
        case PF::RGB888:
            out[i * 3 + 0] = static_cast<unsigned char>(p.r);
            out[i * 3 + 1] = static_cast<unsigned char>(p.g);
            out[i * 3 + 2] = static_cast<unsigned char>(p.b);
            break;
        case PF::RGB565:
            // Keeps the top 5, 6 and 5 bits. (255, 128, 8) becomes 0xF800 | 0x0400 | 0x0001 =
            // 0xFC01.
            store16(out, i, ((p.r & 0xF8) << 8) | ((p.g & 0xFC) << 3) | (p.b >> 3));
            break;
        case PF::AI88:
            out[i * 2 + 0] = static_cast<unsigned char>(i8);
            out[i * 2 + 1] = static_cast<unsigned char>(p.a);
            break;
        case PF::A8:
            out[i] = static_cast<unsigned char>(p.a);
            break;
        case PF::I8:
            out[i] = static_cast<unsigned char>(i8);
            break;
        case PF::RGBA4444:
            // Keeps the top four bits of each channel, red highest: (0x12, 0x34, 0x56, 0x78)
            // becomes 0x1357.
            store16(out, i, ((p.r & 0xF0) << 8) | ((p.g & 0xF0) << 4) | (p.b & 0xF0) | (p.a >> 4));
            break;
        case PF::RGB5A1:
            // Alpha shrinks to the lowest bit: 128 and above set it, 127 and below clear it, so
            // soft edges turn hard in this format.
            store16(out, i, ((p.r & 0xF8) << 8) | ((p.g & 0xF8) << 3) | ((p.b & 0xF8) >> 2) | (p.a >> 7));
            break;
        default:
            break;
        }
    }
    *outData = out;
    *outDataLen = length;
    return true;
}

// Lists the conversions convertPixels may be asked for. I8 and RGB888 have no A8 target because
// they carry no alpha to extract. A pair of equal formats is not listed, since convertDataToFormat
// returns before asking. Each target named here needs a case in both switches of convertPixels.
bool targetSupported(PF source, PF target)
{
    switch (source)
    {
    case PF::I8:
        return target == PF::RGBA8888 || target == PF::RGB888 || target == PF::RGB565 || target == PF::AI88 ||
               target == PF::RGBA4444 || target == PF::RGB5A1;
    case PF::AI88:
        return target == PF::RGBA8888 || target == PF::RGB888 || target == PF::RGB565 || target == PF::A8 ||
               target == PF::I8 || target == PF::RGBA4444 || target == PF::RGB5A1;
    case PF::RGB888:
        return target == PF::RGBA8888 || target == PF::RGB565 || target == PF::I8 || target == PF::AI88 ||
               target == PF::RGBA4444 || target == PF::RGB5A1;
    case PF::RGBA8888:
        return target == PF::RGB888 || target == PF::RGB565 || target == PF::A8 || target == PF::I8 ||
               target == PF::AI88 || target == PF::RGBA4444 || target == PF::RGB5A1;
    default:
        return false;
    }
}

// One supported family of compressed formats is enough to pass. A format the driver still refuses
// is caught by the glGetError check after the upload.
bool deviceSupportsCompressedTextures()
{
    Configuration* configuration = Configuration::getInstance();
    return configuration->supportsPVRTC() || configuration->supportsETC() || configuration->supportsS3TC() ||
           configuration->supportsATITC();
}

} // namespace

const Texture2D::PixelFormatInfoMap& Texture2D::getPixelFormatInfoMap()
{
    return formatTable();
}

void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format)
{
    s_defaultAlphaPixelFormat = format;
}

Texture2D::PixelFormat Texture2D::getDefaultAlphaPixelFormat()
{
    return s_defaultAlphaPixelFormat;
}

// Returns the format that *outData really holds, which may not be the one asked for, so callers
// must upload with the returned value. Ownership shows in the pointer: if *outData equals data,
// nothing was allocated and the input's owner keeps it; otherwise the caller must delete[] it.
Texture2D::PixelFormat Texture2D::convertDataToFormat(const unsigned char* data, ssize_t dataLen,
                                                      PixelFormat originFormat, PixelFormat format,
                                                      unsigned char** outData, ssize_t* outDataLen)
{
    *outData = const_cast<unsigned char*>(data);
    *outDataLen = dataLen;
    // Each of these cases hands the input back as it is, under its own format. An unsupported pair
    // is therefore not an error: the texture is just made in the source format.
    if (format == originFormat || format == PF::AUTO || data == nullptr || dataLen <= 0 ||
        !targetSupported(originFormat, format))
    {
        return originFormat;
    }

    bool converted = false;
    switch (originFormat)
    {
    case PF::I8:
        converted = convertPixels(
            dataLen, format,
            [data](ssize_t i) {
                // The source has no alpha, so each pixel counts as fully opaque.
                return Rgba{data[i], data[i], data[i], 255u};
            },
            outData, outDataLen, true);
        break;
    case PF::AI88:
        // The division drops an incomplete last pixel: 7 bytes of AI88 give 3 pixels, and the
        // reader never goes past the sixth byte.
        converted = convertPixels(
            dataLen / 2, format,
            [data](ssize_t i) {
                // Intensity comes first in each pair, alpha second.
                return Rgba{data[i * 2], data[i * 2], data[i * 2], data[i * 2 + 1]};
            },
            outData, outDataLen, true);
        break;
    case PF::RGB888:
        converted = convertPixels(
            dataLen / 3, format,
            [data](ssize_t i) {
                return Rgba{data[i * 3], data[i * 3 + 1], data[i * 3 + 2], 255u};
            },
            outData, outDataLen, false);
        break;
    case PF::RGBA8888:
        converted = convertPixels(
            dataLen / 4, format,
            [data](ssize_t i) {
                return Rgba{data[i * 4], data[i * 4 + 1], data[i * 4 + 2], data[i * 4 + 3]};
            },
            outData, outDataLen, false);
        break;
    default:
        break;
    }
    // targetSupported lets through only targets convertPixels can write, so this is reached when
    // the output buffer could not be allocated. The unconverted input is still usable.
    if (!converted)
    {
        *outData = const_cast<unsigned char*>(data);
        *outDataLen = dataLen;
        return originFormat;
    }
    return format;
}

// The GL rounds the start of each row up to a multiple of this alignment, while the rows given
// here are packed without gaps, so the alignment must divide the row length. Five RGB888 pixels
// take 15 bytes and need 1; with 4 the GL would step 16 bytes and skew the picture. Three RGBA8888
// pixels take 12 bytes and get 4.
GLint Texture2D::unpackAlignmentForRow(size_t bytesPerRow)
{
    if (bytesPerRow % 8 == 0)
    {
        return 8;
    }
    if (bytesPerRow % 4 == 0)
    {
        return 4;
    }
    if (bytesPerRow % 2 == 0)
    {
        return 2;
    }
    return 1;
}

// Makes no GL call. A name of 0 means there is no GL texture yet, and the other methods test for
// it.
Texture2D::Texture2D()
    : _pixelFormat(PF::DEFAULT), _pixelsWide(0), _pixelsHigh(0), _name(0), _maxS(0.0f), _maxT(0.0f),
      _hasPremultipliedAlpha(false), _hasMipmaps(false), _shaderProgram(nullptr), _antialiasEnabled(true)
{
}

Texture2D::~Texture2D()
{
    if (_shaderProgram != nullptr)
    {
        _shaderProgram->release();
    }
    if (_name != 0)
    {
        // The registry holds a plain pointer to this object, so the entry must go with it.
        // Otherwise getContentVersionOf would read a destroyed texture, and the GL may hand the
        // same name out again.
        texturesByName().erase(_name);
        GL::deleteTexture(_name);
    }
}

// Wraps the bytes as a single level. The content size argument is ignored: the size is taken from
// the pixel dimensions. The const is cast away only to fit MipmapInfo; the data is read, not
// written, and the GL has copied it by the time this returns.
bool Texture2D::initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                             int pixelsHigh, const Size& /*contentSize*/)
{
    MipmapInfo mipmap;
    mipmap.address = static_cast<unsigned char*>(const_cast<void*>(data));
    mipmap.len = static_cast<int>(dataLen);
    return initWithMipmaps(&mipmap, 1, pixelFormat, pixelsWide, pixelsHigh);
}

// The one place where a GL texture is made. All checks on the arguments come before the old name
// is deleted, so a refused call leaves the earlier GL texture in place. Calling it again on the
// same object replaces that texture under a new name.
bool Texture2D::initWithMipmaps(MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat, int pixelsWide,
                                int pixelsHigh)
{
    // Done ahead of the checks, so the content version moves and the opaque map is dropped even
    // when the call is then refused.
    forgetOpaqueTexels();
    if (mipmapsNum < 1 || mipmaps == nullptr)
    {
        log("Texture2D: no mipmap level given");
        return false;
    }
    const auto& table = formatTable();
    auto found = table.find(pixelFormat);
    if (found == table.end())
    {
        log("Texture2D: pixel format %d cannot be uploaded", static_cast<int>(pixelFormat));
        return false;
    }
    if (pixelsWide <= 0 || pixelsHigh <= 0)
    {
        log("Texture2D: invalid size %d x %d", pixelsWide, pixelsHigh);
        return false;
    }
    const PixelFormatInfo& info = found->second;
    if (info.compressed && !deviceSupportsCompressedTextures())
    {
        log("Texture2D: compressed textures are not supported by this device");
        return false;
    }

    // A level shorter than its size needs would make GL read past the caller's buffer.
    if (!info.compressed)
    {
        int w = pixelsWide;
        int h = pixelsHigh;
        for (int i = 0; i < mipmapsNum; ++i)
        {
            // The 64-bit product keeps large sizes from overflowing an int. A 4 x 4 RGB565 level
            // needs 4 * 4 * 16 / 8 = 32 bytes, and the 2 x 2 level after it needs 8.
            const int64_t needed = static_cast<int64_t>(w) * h * info.bpp / 8;
            // A null address is allowed: the GL then reserves storage without filling it, so there
            // is no buffer to measure.
            if (mipmaps[i].address != nullptr && mipmaps[i].len < needed)
            {
                log("Texture2D: level %d holds %d bytes, %lld needed", i, mipmaps[i].len,
                    static_cast<long long>(needed));
                return false;
            }
            // Follows the GL's own chain of level sizes, halving with rounding down and stopping
            // at 1: 5 x 2, then 2 x 1, then 1 x 1. The upload loop below must step the same way.
            w = std::max(w / 2, 1);
            h = std::max(h / 2, 1);
        }
    }

    if (mipmapsNum == 1 && !info.compressed)
    {
        const size_t bytesPerRow = static_cast<size_t>(pixelsWide) * static_cast<size_t>(info.bpp) / 8;
        glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignmentForRow(bytesPerRow));
    }
    else
    {
        // With several levels the row length changes from one to the next, and 1 divides them all.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }

    if (_name != 0)
    {
        // The old entry must leave the registry before the name is given up, or it would still
        // lead to this object under a name it no longer holds.
        texturesByName().erase(_name);
        GL::deleteTexture(_name);
        _name = 0;
    }
    glGenTextures(1, &_name);
    if (_name != 0)
    {
        texturesByName()[_name] = this;
    }
    // The parameter and upload calls below act on whatever texture is bound, so the bind has to
    // come first.
    GL::bindTexture2D(_name);

    if (mipmapsNum == 1)
    {
        // A single level must not get a mipmap filter: the GL treats a texture whose filter wants
        // missing levels as incomplete and samples it as black.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
    }
    else
    {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        _antialiasEnabled ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
    // GLES 2 requires clamping for sizes that are not powers of two, and isOpaqueUnder counts on
    // it for samples past the texture's border.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // Errors left over from earlier calls must not be taken for a failed upload.
    while (glGetError() != GL_NO_ERROR)
    {
    }

    int width = pixelsWide;
    int height = pixelsHigh;
    for (int i = 0; i < mipmapsNum; ++i)
    {
        if (info.compressed)
        {
            glCompressedTexImage2D(GL_TEXTURE_2D, i, info.internalFormat, width, height, 0, mipmaps[i].len,
                                   mipmaps[i].address);
        }
        else
        {
            glTexImage2D(GL_TEXTURE_2D, i, static_cast<GLint>(info.internalFormat), width, height, 0,
                         info.format, info.type, mipmaps[i].address);
        }
        // Checked level by level so that the log can name the one that failed. The fields below
        // are set only once every level has gone through.
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR)
        {
            log("Texture2D: error uploading level %d: 0x%04X", i, error);
            return false;
        }
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }

    _contentSize = Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _pixelFormat = pixelFormat;
    _maxS = 1.0f;
    _maxT = 1.0f;
    // Plain bytes do not tell whether they are premultiplied. initWithImage and initWithString
    // know, and must set the flag after this method returns, since it is cleared here.
    _hasPremultipliedAlpha = false;
    _hasMipmaps = mipmapsNum > 1;

    GLProgramCache* programs = GLProgramCache::getInstance();
    // Each successful init puts the default program back, replacing one set earlier with
    // setGLProgram. Without a program cache the texture has none.
    setGLProgram(programs != nullptr ? programs->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE)
                                     : nullptr);
    return true;
}

bool Texture2D::initWithImage(Image* image)
{
    return initWithImage(image, s_defaultAlphaPixelFormat);
}

// The format is a wish. It is followed only for single-level, uncompressed images, and only where
// convertDataToFormat knows the pair; otherwise the image's own format is uploaded.
bool Texture2D::initWithImage(Image* image, PixelFormat format)
{
    if (image == nullptr)
    {
        log("Texture2D: cannot make a texture from a null image");
        return false;
    }
    const int imageWidth = image->getWidth();
    const int imageHeight = image->getHeight();
    const int maxTextureSize = Configuration::getInstance()->getMaxTextureSize();
    if (imageWidth > maxTextureSize || imageHeight > maxTextureSize)
    {
        log("Texture2D: image %d x %d is bigger than the supported %d x %d", imageWidth, imageHeight,
            maxTextureSize, maxTextureSize);
        return false;
    }

    const PixelFormat imageFormat = image->getRenderFormat();
    // NONE and AUTO both mean that the image keeps the format it was decoded to.
    const PixelFormat pixelFormat = (format == PF::NONE || format == PF::AUTO) ? imageFormat : format;

    if (image->getNumberOfMipmaps() > 1)
    {
        // Levels go up as the image holds them, with no conversion. No opaque map is built on this
        // path, so isOpaqueUnder answers false for such textures.
        return initWithMipmaps(image->getMipmaps(), image->getNumberOfMipmaps(), imageFormat, imageWidth,
                               imageHeight);
    }
    if (image->isCompressed())
    {
        MipmapInfo level;
        level.address = image->getData();
        level.len = static_cast<int>(image->getDataLen());
        return initWithMipmaps(&level, 1, imageFormat, imageWidth, imageHeight);
    }

    unsigned char* converted = nullptr;
    ssize_t convertedLength = 0;
    const PixelFormat uploadFormat = convertDataToFormat(image->getData(), image->getDataLen(), imageFormat,
                                                         pixelFormat, &converted, &convertedLength);
    MipmapInfo level;
    level.address = converted;
    level.len = static_cast<int>(convertedLength);
    const bool uploaded = initWithMipmaps(&level, 1, uploadFormat, imageWidth, imageHeight);
    if (uploaded)
    {
        // The place of this call matters: initWithMipmaps clears the map, so it must come after
        // the upload, and it reads the converted bytes, so it must come before they are freed. It
        // is given the uploaded format, since a conversion can add or remove alpha.
        findOpaqueTexels(converted, convertedLength, uploadFormat, imageWidth, imageHeight);
    }
    // A different pointer means convertDataToFormat allocated a buffer; the same pointer still
    // belongs to the image.
    if (converted != image->getData())
    {
        delete[] converted;
    }
    if (!uploaded)
    {
        return false;
    }
    _hasPremultipliedAlpha = image->hasPremultipliedAlpha();
    return true;
}

// Lets the platform draw the text into an RGBA buffer, then uploads that like any other pixels.
// Empty text returns false and leaves the texture as it was.
bool Texture2D::initWithString(const char* text, const FontDefinition& textDefinition)
{
    if (text == nullptr || *text == '\0')
    {
        return false;
    }

    // The code holds the vertical alignment in its high hex digit and the horizontal one in its
    // low digit. The switch sets the vertical part with a low digit of 3, meaning centred; left
    // subtracts 2 and the remaining case subtracts 1. Vertically centred, left-aligned text gives
    // 0x33 - 2 = 0x31.
    int align;
    switch (textDefinition._vertAlignment)
    {
    case TextVAlignment::TOP:
        align = 0x13;
        break;
    case TextVAlignment::CENTER:
        align = 0x33;
        break;
    case TextVAlignment::BOTTOM:
        align = 0x23;
        break;
    default:
        log("Texture2D: unknown vertical alignment %d", static_cast<int>(textDefinition._vertAlignment));
        return false;
    }
    if (textDefinition._alignment == TextHAlignment::LEFT)
    {
        align -= 2;
    }
    else if (textDefinition._alignment != TextHAlignment::CENTER)
    {
        align -= 1;
    }

    // The platform draws in pixels, so the sizes are scaled on a copy and the caller's definition
    // stays as it was. The font size is cut to a whole number: 15 at a scale of 1.5 gives 22.
    const float scale = Director::getInstance()->getContentScaleFactor();
    FontDefinition definition = textDefinition;
    definition._fontSize = static_cast<int>(static_cast<float>(definition._fontSize) * scale);
    definition._dimensions.width *= scale;
    definition._dimensions.height *= scale;
    definition._stroke._strokeSize *= scale;
    definition._shadow._shadowEnabled = false;

    int width = 0;
    int height = 0;
    bool premultiplied = false;
    Data pixels = Device::getTextureDataForText(text, definition, static_cast<Device::TextAlign>(align),
                                                width, height, premultiplied);
    if (pixels.isNull() || width <= 0 || height <= 0)
    {
        return false;
    }

    const ssize_t length = static_cast<ssize_t>(width) * height * 4;
    // What follows trusts the computed length rather than the size of the returned data, so a
    // shorter buffer would be read past its end.
    if (static_cast<ssize_t>(pixels.getSize()) < length)
    {
        log("Texture2D: the text renderer returned %zd bytes for %d x %d pixels",
            static_cast<ssize_t>(pixels.getSize()), width, height);
        return false;
    }
    unsigned char* data = pixels.getBytes();
    PixelFormat format = PF::RGBA8888;
    unsigned char* converted = data;
    ssize_t convertedLength = length;
    if (s_defaultAlphaPixelFormat != PF::AUTO && s_defaultAlphaPixelFormat != PF::RGBA8888)
    {
        // If the pair is not supported or memory runs out, this gives back RGBA8888 and the same
        // pointer, and the text is uploaded unconverted.
        format = convertDataToFormat(data, length, PF::RGBA8888, s_defaultAlphaPixelFormat, &converted,
                                     &convertedLength);
    }
    MipmapInfo level;
    level.address = converted;
    level.len = static_cast<int>(convertedLength);
    const bool uploaded = initWithMipmaps(&level, 1, format, width, height);
    // The drawn pixels belong to the Data object; only a buffer made by the conversion is freed
    // here.
    if (converted != data)
    {
        delete[] converted;
    }
    _hasPremultipliedAlpha = premultiplied;
    return uploaded;
}

// Overwrites a rectangle of the existing texture. The data must be in the texture's own format,
// with rows packed tightly, and hold width * height pixels: no length is passed, so it cannot be
// checked here. Only level 0 changes.
bool Texture2D::updateWithData(const void* data, int offsetX, int offsetY, int width, int height)
{
    // The new bytes are not examined for alpha, so what was known about opaque texels no longer
    // holds, and isOpaqueUnder answers false from here on.
    forgetOpaqueTexels();
    if (_name == 0)
    {
        return false;
    }
    auto found = formatTable().find(_pixelFormat);
    if (found == formatTable().end() || found->second.compressed)
    {
        return false;
    }
    const PixelFormatInfo& info = found->second;
    // The rectangle may touch the far edges but not cross them: in a texture 64 wide, offset 60
    // takes a width of 4 but not 5.
    if (width <= 0 || height <= 0 || offsetX < 0 || offsetY < 0 || offsetX + width > _pixelsWide ||
        offsetY + height > _pixelsHigh)
    {
        log("Texture2D: update rectangle (%d, %d, %d, %d) lies outside %d x %d", offsetX, offsetY, width,
            height, _pixelsWide, _pixelsHigh);
        return false;
    }
    GL::bindTexture2D(_name);
    // The alignment follows the width of the rectangle, not of the texture, because the rows in
    // the data are only as long as the update.
    const size_t bytesPerRow = static_cast<size_t>(width) * static_cast<size_t>(info.bpp) / 8;
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignmentForRow(bytesPerRow));
    glTexSubImage2D(GL_TEXTURE_2D, 0, offsetX, offsetY, width, height, info.format, info.type, data);
    return true;
}

void Texture2D::moveContentVersion()
{
    // Drawn from one count for all textures: a texture made where a released one lay never repeats its
    // version.
    static uint32_t s_lastContentVersion = 0;
    // Incrementing first makes 1 the first version handed out, which leaves 0 free to mean an
    // unknown name in getContentVersionOf. The counter is a plain integer, so changes to textures
    // must stay on one thread.
    _contentVersion = ++s_lastContentVersion;
}

// Comparing this value with one kept from an earlier frame tells whether a name still shows the
// same content. A name that no live texture holds gives 0.
uint32_t Texture2D::getContentVersionOf(GLuint name)
{
    const std::unordered_map<GLuint, const Texture2D*>& textures = texturesByName();
    const auto found = textures.find(name);
    return found != textures.end() ? found->second->_contentVersion : 0;
}

// Puts the texture in the state where nothing is known to be opaque, which is the cautious answer
// for isOpaqueUnder. Since it also moves the version, each init or update that calls it counts as
// a change of content.
void Texture2D::forgetOpaqueTexels()
{
    moveContentVersion();
    _opaqueTexels.clear();
    _opaqueTexels.shrink_to_fit();
    _opaqueWordsPerRow = 0;
    _opaqueEverywhere = false;
}

// Builds one bit per texel, set where alpha is full, with each row starting on a new 32-bit word.
// Formats other than the three handled here leave the map empty, which reads as not known to be
// opaque.
void Texture2D::findOpaqueTexels(const unsigned char* data, ssize_t length, PixelFormat format, int wide,
                                 int high)
{
    forgetOpaqueTexels();
    if (data == nullptr || wide <= 0 || high <= 0)
    {
        return;
    }
    if (format == PF::RGB888 || format == PF::RGB565)
    {
        // These formats have no alpha, so one flag replaces a map full of set bits.
        _opaqueEverywhere = true;
        return;
    }
    const size_t texels = static_cast<size_t>(wide) * static_cast<size_t>(high);
    if (format != PF::RGBA8888 || length < 0 || static_cast<size_t>(length) < texels * 4)
    {
        return;
    }
    // Rounds up to whole words: a row of 32 texels takes one word, a row of 33 takes two.
    const int words = (wide + 31) / 32;
    _opaqueTexels.assign(static_cast<size_t>(words) * static_cast<size_t>(high), 0u);
    _opaqueWordsPerRow = words;
    const unsigned char* alpha = data + 3;
    for (int y = 0; y < high; ++y)
    {
        uint32_t* row = &_opaqueTexels[static_cast<size_t>(y) * static_cast<size_t>(words)];
        for (int x = 0; x < wide; ++x, alpha += 4)
        {
            // Texel 37 goes to word 1, bit 5. An alpha of 254 already counts as not opaque.
            row[x >> 5] |= static_cast<uint32_t>(*alpha == 255) << (x & 31);
        }
    }
}

// The right and bottom bounds are exclusive. An empty region, or one reaching outside the texture,
// gives false rather than being clipped.
bool Texture2D::isOpaqueRegion(int x0, int y0, int x1, int y1) const
{
    if (x0 < 0 || y0 < 0 || x1 > _pixelsWide || y1 > _pixelsHigh || x0 >= x1 || y0 >= y1)
    {
        return false;
    }
    if (_opaqueEverywhere)
    {
        return true;
    }
    if (_opaqueTexels.empty())
    {
        return false;
    }
    // The masks cut the first and last word down to the region. For x0 = 30 and x1 = 35 the words
    // are 0 and 1, the first mask keeps bits 30 and 31, and the last keeps bits 0 to 2. Using x1 -
    // 1 keeps a region that ends at 32 from touching word 1.
    const int firstWord = x0 >> 5;
    const int lastWord = (x1 - 1) >> 5;
    const uint32_t firstMask = ~0u << (x0 & 31);
    const uint32_t lastMask = ~0u >> (31 - ((x1 - 1) & 31));
    for (int y = y0; y < y1; ++y)
    {
        const uint32_t* row =
            &_opaqueTexels[static_cast<size_t>(y) * static_cast<size_t>(_opaqueWordsPerRow)];
        for (int w = firstWord; w <= lastWord; ++w)
        {
            // Words in between are tested whole. When the region lies within one word both masks
            // apply to it.
            uint32_t mask = ~0u;
            if (w == firstWord)
                mask &= firstMask;
            if (w == lastWord)
                mask &= lastMask;
            if ((row[w] & mask) != mask)
            {
                return false;
            }
        }
    }
    return true;
}

// Tests the box around the quad's four texture coordinates, so flipped or turned quads work too.
// The box may cover more than the quad does, which can only turn a true answer into false.
bool Texture2D::isOpaqueUnder(const V3F_C4B_T2F_Quad& quad) const
{
    if (_opaqueTexels.empty() && !_opaqueEverywhere)
    {
        return false;
    }
    const Tex2F corners[4] = {quad.tl.texCoords, quad.bl.texCoords, quad.tr.texCoords, quad.br.texCoords};
    float u0 = corners[0].u, u1 = u0, v0 = corners[0].v, v1 = v0;
    for (const Tex2F& corner : corners)
    {
        u0 = std::min(u0, corner.u);
        u1 = std::max(u1, corner.u);
        v0 = std::min(v0, corner.v);
        v1 = std::max(v1, corner.v);
    }
    const float wide = static_cast<float>(_pixelsWide);
    const float high = static_cast<float>(_pixelsHigh);
    // Coordinates outside 0 to 1 are not mapped back into the texture; the answer is simply false.
    // Writing the test as a negation also rejects a NaN in the first corner, which stays in the
    // bounds through min and max.
    if (!(u0 >= 0.0f && v0 >= 0.0f && u1 <= 1.0f && v1 <= 1.0f))
    {
        return false;
    }
    // A sample at the quad's edge reads the texel beyond it, whatever the filtering: linear filtering always
    // does, and nearest filtering where the quad's edge falls on a pixel centre (or the rasterizer's
    // rounding of it puts one there), which places between pixels make happen. Beyond the texture's own
    // edges a sample reads the edge texel: every texture clamps to its edges.
    const int x0 = std::max(static_cast<int>(std::floor(u0 * wide)) - 1, 0);
    // One extra texel is taken on each side, within the texture. With a height of 64 and v from
    // 0.25 to 0.5, rows 16 to 31 grow to 15 to 32, so y0 is 15 and the exclusive y1 is 33.
    const int y0 = std::max(static_cast<int>(std::floor(v0 * high)) - 1, 0);
    const int x1 = std::min(static_cast<int>(std::ceil(u1 * wide)) + 1, _pixelsWide);
    const int y1 = std::min(static_cast<int>(std::ceil(v1 * high)) + 1, _pixelsHigh);
    return isOpaqueRegion(x0, y0, x1, y1);
}

// Switches to nearest filtering. A call that changes nothing returns early, so the content version
// does not move without cause.
void Texture2D::setAliasTexParameters()
{
    if (!_antialiasEnabled)
    {
        return;
    }
    _antialiasEnabled = false;
    // The filtering changes what a quad of the texture draws.
    moveContentVersion();
    // Without a GL texture the choice is only remembered; initWithMipmaps applies it when it makes
    // one.
    if (_name == 0)
    {
        return;
    }
    GL::bindTexture2D(_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    _hasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

// The counterpart of setAliasTexParameters, with the same early return and the same handling of a
// texture not yet made.
void Texture2D::setAntiAliasTexParameters()
{
    if (_antialiasEnabled)
    {
        return;
    }
    _antialiasEnabled = true;
    moveContentVersion();
    if (_name == 0)
    {
        return;
    }
    GL::bindTexture2D(_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _hasMipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

// Converts pixels to the director's units: 256 pixels at a content scale of 2 give 128. A scale of
// zero or less cannot divide, so the pixel size is returned as it is.
Size Texture2D::getContentSize() const
{
    const float scale = Director::getInstance()->getContentScaleFactor();
    if (scale <= 0.0f)
    {
        return _contentSize;
    }
    return Size(_contentSize.width / scale, _contentSize.height / scale);
}

void Texture2D::setGLProgram(GLProgram* program)
{
    if (program != nullptr)
    {
        // Retained before the old one is released, so that setting the program already held cannot
        // drop its last reference in between.
        program->retain();
    }
    if (_shaderProgram != nullptr)
    {
        _shaderProgram->release();
    }
    _shaderProgram = program;
}

// Gives 0 for the two special values and for a format missing from the table, so callers that
// divide by the result must check it.
unsigned int Texture2D::getBitsPerPixelForFormat(PixelFormat format)
{
    if (format == PF::NONE || format == PF::DEFAULT)
    {
        return 0;
    }
    auto found = formatTable().find(format);
    return found != formatTable().end() ? static_cast<unsigned int>(found->second.bpp) : 0;
}

unsigned int Texture2D::getBitsPerPixelForFormat() const
{
    return getBitsPerPixelForFormat(_pixelFormat);
}

std::string Texture2D::getDescription() const
{
    char text[160];
    // snprintf cuts the text to the buffer and always ends it. The casts match the arguments to
    // %ld and %f whatever the field types are.
    std::snprintf(text, sizeof(text),
                  "<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f)>", _name,
                  static_cast<long>(_pixelsWide), static_cast<long>(_pixelsHigh), static_cast<double>(_maxS),
                  static_cast<double>(_maxT));
    return text;
}

} // namespace engine
