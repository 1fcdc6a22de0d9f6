/*
 * Composites, crops, flips and enlarges RGBA images in memory, and moves them to and from disk as
 * PNG or JPEG. The pixel operations rest on at(), which does no bounds check, so their loops
 * either stay in range by construction or go through contains() or plot(). Both writers open the
 * file before setting up the codec; a codec error then jumps back to the writer's setjmp point,
 * which frees the codec state and fills in error. The reader has no error text and signals failure
 * with an empty image.
 */
#include "tools/art/Image.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

#include <jpeglib.h>

namespace tools
{

void Image::blit(const Image& src, int dx, int dy, bool flipX)
{
    for (int y = 0; y < src.height(); ++y)
    {
        for (int x = 0; x < src.width(); ++x)
        {
            const Rgba s = src.at(flipX ? src.width() - 1 - x : x, y);
            if (s.a == 0 || !contains(dx + x, dy + y))
                continue;
            Rgba& d = at(dx + x, dy + y);
            // An opaque source or a clear destination needs no blending. Past this test s.a is at
            // least 1, so outA cannot be a zero divisor.
            if (s.a == 255 || d.a == 0)
            {
                d = s;
                continue;
            }
            // Colours are not premultiplied, so each is weighted by its alpha and divided by the
            // combined alpha. Red 200 at alpha 128 over opaque red 100 gives outA 255 and (25600 +
            // 12700) / 255 = 150.
            const int outA = s.a + d.a * (255 - s.a) / 255;
            auto mix = [&](uint8_t sc, uint8_t dc)
            { return uint8_t((sc * s.a + dc * d.a * (255 - s.a) / 255) / outA); };
            d = {mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b), uint8_t(outA)};
        }
    }
}

// Clear source pixels overwrite too, so this can erase what blit would leave alone.
void Image::copy(const Image& src, int dx, int dy)
{
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x)
            plot(dx + x, dy + y, src.at(x, y));
}

Image Image::crop(int x, int y, int w, int h) const
{
    // The result keeps the requested size; where the rectangle reaches outside this image, its
    // pixels stay clear.
    Image out(w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (contains(x + i, y + j))
                out.at(i, j) = at(x + i, y + j);
    return out;
}

Image Image::flippedX() const
{
    Image out(_width, _height);
    for (int y = 0; y < _height; ++y)
        for (int x = 0; x < _width; ++x)
            out.at(x, y) = at(_width - 1 - x, y);
    return out;
}

Image Image::scaled(int factor) const
{
    if (factor <= 1)
        return *this;
    // Integer division repeats pixels without smoothing: at factor 2, output columns 4 and 5 both
    // read source column 2.
    Image out(_width * factor, _height * factor);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.at(x, y) = at(x / factor, y / factor);
    return out;
}

namespace
{
struct FileCloser
{
    void operator()(FILE* f) const { std::fclose(f); }
};
} // namespace

bool writePng(const Image& image, const std::string& path, std::string& error)
{
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
    {
        error = "cannot write " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info)
    {
        // Reached when either struct could not be created; libpng accepts a null png here, so one
        // branch serves both cases.
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory writing " + path;
        return false;
    }
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        error = "cannot encode " + path;
        return false;
    }
    png_init_io(png, file.get());
    // Fast settings: the sheets are rebuilt often and the size gain of level 9 is small on pixel art.
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height(); ++y)
    {
        const Rgba* row = &image.pixels()[size_t(y) * image.width()];
        // The cast relies on Rgba being exactly four bytes in r, g, b, a order, matching the 8-bit
        // RGBA format set in the header.
        png_write_row(png, reinterpret_cast<png_const_bytep>(row));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

namespace
{

struct JpegFailure
{
    // Must stay the first member: onJpegError gets a pointer to mgr and casts it back to the whole
    // struct to find jump.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// Replaces libjpeg's default handler, which would end the process. It must not return, hence the
// jump.
void onJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1);
}

} // namespace

bool writeJpeg(const Image& image, const std::string& path, int quality, std::string& error)
{
    if (image.empty())
    {
        error = "empty image for " + path;
        return false;
    }
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
    {
        error = "cannot write " + path;
        return false;
    }
    std::vector<uint8_t> row(size_t(image.width()) * 3);
    jpeg_compress_struct info{};
    JpegFailure failure{};
    info.err = jpeg_std_error(&failure.mgr);
    // Set after jpeg_std_error, which fills the whole manager and would overwrite it.
    failure.mgr.error_exit = onJpegError;
    if (setjmp(failure.jump))
    {
        jpeg_destroy_compress(&info);
        error = "cannot encode " + path;
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file.get());
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality < 1 ? 1 : (quality > 100 ? 100 : quality), TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        const Rgba* pixels = &image.pixels()[size_t(info.next_scanline) * image.width()];
        for (int x = 0; x < image.width(); ++x)
        {
            const Rgba p = pixels[x];
            // Blends towards white by the missing alpha: black at alpha 128 becomes 255 * 127 /
            // 255 = 127, and a clear pixel becomes 255.
            auto overWhite = [&](uint8_t c) { return uint8_t((c * p.a + 255 * (255 - p.a)) / 255); };
            row[size_t(x) * 3] = overWhite(p.r);
            row[size_t(x) * 3 + 1] = overWhite(p.g);
            row[size_t(x) * 3 + 2] = overWhite(p.b);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

Image readPng(const std::string& path)
{
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str()))
        return Image();
    // Set after the header is read, since that call stores the file's own format here; libpng then
    // converts to RGBA.
    img.format = PNG_FORMAT_RGBA;
    // Checked before the pixel buffer is allocated, so a header with huge dimensions cannot demand
    // the memory. The read is abandoned here, so the libpng state has to be freed by hand.
    if (img.width == 0 || img.height == 0 || img.width > 16384 || img.height > 16384)
    {
        png_image_free(&img);
        return Image();
    }
    Image out(int(img.width), int(img.height));
    std::vector<Rgba> buffer(size_t(img.width) * img.height);
    if (!png_image_finish_read(&img, nullptr, buffer.data(), 0, nullptr))
        return Image();
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.at(x, y) = buffer[size_t(y) * out.width() + x];
    return out;
}

} // namespace tools
