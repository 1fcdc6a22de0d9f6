#pragma once

#include "engine/core/Ref.h"
#include "engine/platform/PixelFormat.h"

#include <string>
#include <sys/types.h>

namespace engine
{

// One decoded bitmap: pixels (or the still-compressed payload when the GL can sample it), their pixel
// format, size, mipmap levels and whether colour is premultiplied by alpha. Reads PNG, JPEG, TIFF and WebP
// through their libraries and PVR (v2, v3), PKM, DDS, KTX and TGA itself, after unwrapping ZTX or gzip.
// Compressed formats the GL lacks are decoded in software. Bad input is refused (false and a log line).
class Image : public Ref
{
public:
    enum class Format
    {
        JPG = 0,
        PNG,
        TIFF,
        WEBP,
        PVR,
        ETC,
        S3TC,
        ATITC,
        TGA,
        RAW_DATA,
        UNKNOWN,
    };

    // No image holds more levels than this.
    static constexpr int MIPMAP_MAX = 16;

    Image();
    ~Image() override;

    bool initWithImageFile(const std::string& path);
    // For a path that is already resolved; safe on the texture loader thread.
    bool initWithImageFileThreadSafe(const std::string& fullpath);
    // Sniffs the format of the bytes (which stay the caller's) and decodes them.
    bool initWithImageData(const unsigned char* data, ssize_t dataLen);
    // width x height x 4 bytes of RGBA8888.
    bool initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height, int bitsPerComponent,
                         bool preMulti = false);

    // PNG when the lower-cased path contains ".png", else JPEG; 8-bit RGB or RGBA images only. The file is
    // written through a temporary file and renamed. True only when it was written.
    bool saveToFile(const std::string& filename, bool isToRGB = true);

    unsigned char* getData() const { return _data; }
    ssize_t getDataLen() const { return _dataLen; }
    Format getFileType() const { return _fileType; }
    PixelFormat getRenderFormat() const { return _renderFormat; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    int getNumberOfMipmaps() const { return _numberOfMipmaps; }
    MipmapInfo* getMipmaps() { return _mipmaps; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    const std::string& getFilePath() const { return _filePath; }

    bool hasAlpha() const;
    bool isCompressed() const;

    // The format an image of that render format is kept in on this GL: PVRTC only with PVRTC support
    // (else RGBA8888), ETC never (RGB888).
    static PixelFormat getSupportedPixelFormat(PixelFormat format);
    static void setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);

    // The format the bytes look like (no unwrapping); UNKNOWN when none matches.
    static Format detectFormat(const unsigned char* data, ssize_t dataLen);

    // The largest width or height accepted: the GL's maximum texture size once known, else 8192.
    static int getMaxImageSize();

    // TGA reader status.
    enum TGAStatus
    {
        TGA_OK = 0,
        TGA_ERROR_FILE_OPEN = 1,
        TGA_ERROR_READING_FILE = 2,
        TGA_ERROR_INDEXED_COLOR = 3,
        TGA_ERROR_MEMORY = 4,
        TGA_ERROR_COMPRESSED_FILE = 5,
    };

protected:
    bool decode(const unsigned char* data, ssize_t dataLen);
    bool initWithPngData(const unsigned char* data, ssize_t dataLen);
    bool initWithJpgData(const unsigned char* data, ssize_t dataLen);
    bool initWithTiffData(const unsigned char* data, ssize_t dataLen);
    bool initWithWebpData(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRData(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRv2Data(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRv3Data(const unsigned char* data, ssize_t dataLen);
    bool adoptPvrPayload(unsigned char* copy, size_t payloadLen, int width, int height);
    bool initWithETCData(const unsigned char* data, ssize_t dataLen);
    bool initWithS3TCData(const unsigned char* data, ssize_t dataLen);
    bool initWithATITCData(const unsigned char* data, ssize_t dataLen);
    TGAStatus initWithTGAData(const unsigned char* data, ssize_t dataLen);

    bool savePNG(const std::string& filePath, bool isToRGB);
    bool saveJPG(const std::string& filePath);

    // Frees the pixels and levels and returns every field to its initial value (file path aside).
    void reset();

    unsigned char* _data;
    ssize_t _dataLen;
    int _width;
    int _height;
    bool _unpack;
    Format _fileType;
    PixelFormat _renderFormat;
    MipmapInfo _mipmaps[MIPMAP_MAX];
    int _numberOfMipmaps;
    bool _hasPremultipliedAlpha;
    std::string _filePath;

    static bool s_PVRImagesHavePremultipliedAlpha;
};

} // namespace engine
