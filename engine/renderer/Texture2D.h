#pragma once

#include "engine/core/Ref.h"
#include "engine/math/Geometry.h"
#include "engine/math/Vertex.h"
#include "engine/platform/PixelFormat.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace engine
{

class GLProgram;
class Image;
struct FontDefinition;

// One GL 2D texture: uploads pixels in a chosen format (converting between uncompressed formats on the
// processor first) and remembers its size, premultiplied-alpha flag and filtering.
class Texture2D : public Ref
{
public:
    using PixelFormat = engine::PixelFormat;

    struct PixelFormatInfo
    {
        GLenum internalFormat;
        GLenum format;
        GLenum type;
        int bpp;
        bool compressed;
        bool alpha;
    };

    using PixelFormatInfoMap = std::map<PixelFormat, const PixelFormatInfo>;

    using MipmapInfo = engine::MipmapInfo;

    // The 13 formats this platform can upload; any other format has no entry.
    static const PixelFormatInfoMap& getPixelFormatInfoMap();

    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static PixelFormat getDefaultAlphaPixelFormat();

    // Converts whole pixels from one uncompressed format to another. Returns the resulting format and sets
    // outData/outDataLen: a new buffer (the caller frees it with delete[]) when a conversion happened,
    // otherwise data itself with the source format.
    static PixelFormat convertDataToFormat(const unsigned char* data, ssize_t dataLen,
                                           PixelFormat originFormat, PixelFormat format,
                                           unsigned char** outData, ssize_t* outDataLen);

    // The GL unpack alignment for one level of that row length in bytes.
    static GLint unpackAlignmentForRow(size_t bytesPerRow);

    Texture2D();
    ~Texture2D() override;

    bool initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                      int pixelsHigh, const Size& contentSize);
    bool initWithMipmaps(MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat, int pixelsWide,
                         int pixelsHigh);
    // The image's pixels in the default pixel format; false (without a GL texture) for a null image or one
    // beyond the maximum texture size, and when the upload fails.
    bool initWithImage(Image* image);
    bool initWithImage(Image* image, PixelFormat format);
    bool initWithString(const char* text, const FontDefinition& textDefinition);

    // Replaces a rectangle of level 0 with pixels in the texture's own format (rows of width pixels).
    bool updateWithData(const void* data, int offsetX, int offsetY, int width, int height);

    void setAntiAliasTexParameters();
    void setAliasTexParameters();

    PixelFormat getPixelFormat() const { return _pixelFormat; }
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    GLuint getName() const { return _name; }
    GLfloat getMaxS() const { return _maxS; }
    GLfloat getMaxT() const { return _maxT; }
    void setMaxS(GLfloat maxS) { _maxS = maxS; }
    void setMaxT(GLfloat maxT) { _maxT = maxT; }
    const Size& getContentSizeInPixels() const { return _contentSize; }
    // The pixel size divided by the Director's content scale factor.
    Size getContentSize() const;
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    bool hasMipmaps() const { return _hasMipmaps; }
    bool isAntialiased() const { return _antialiasEnabled; }
    // Whether every texel of columns [x0, x1) and rows [y0, y1) (rows as the image's, top first) is fully
    // opaque, so that blending it changes nothing; false for an empty or outside rectangle and where the
    // texels are not known (a texture made otherwise than from an 8-bit RGBA or RGB image, or changed since).
    bool isOpaqueRegion(int x0, int y0, int x1, int y1) const;
    // Whether every texel the quad's texture coordinates can sample, wherever the quad lands between pixels,
    // is fully opaque: those under it and one beyond each of its edges.
    bool isOpaqueUnder(const V3F_C4B_T2F_Quad& quad) const;
    // Changes whenever the texels are made or replaced or the filtering changes, for those who keep what
    // isOpaqueUnder told them.
    uint32_t getContentVersion() const { return _contentVersion; }
    // The content version of the texture with that GL name (0 for a name no texture holds).
    static uint32_t getContentVersionOf(GLuint name);
    // The texels were drawn into as a render target: what was known of them is forgotten.
    void noteTexelsDrawn() { forgetOpaqueTexels(); }

    GLProgram* getGLProgram() const { return _shaderProgram; }
    void setGLProgram(GLProgram* program);

    unsigned int getBitsPerPixelForFormat() const;
    static unsigned int getBitsPerPixelForFormat(PixelFormat format);

    // "<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f)>"
    virtual std::string getDescription() const;

private:
    PixelFormat _pixelFormat;
    int _pixelsWide;
    int _pixelsHigh;
    GLuint _name;
    GLfloat _maxS;
    GLfloat _maxT;
    Size _contentSize;
    bool _hasPremultipliedAlpha;
    bool _hasMipmaps;
    GLProgram* _shaderProgram;
    bool _antialiasEnabled;
    // A bit per texel, rows of whole words: set where the texel is fully opaque. Empty when not known,
    // unless every texel is opaque.
    std::vector<uint32_t> _opaqueTexels;
    int _opaqueWordsPerRow = 0;
    bool _opaqueEverywhere = false;
    uint32_t _contentVersion = 0;

    void findOpaqueTexels(const unsigned char* data, ssize_t length, PixelFormat format, int wide, int high);
    void moveContentVersion();
    void forgetOpaqueTexels();
};

} // namespace engine
