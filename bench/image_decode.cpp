// Decoding a 1024 x 1024 RGBA PNG from memory, the common case of a sprite-sheet load.
#include "engine/platform/Image.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// Writes a 1024 x 1024 PNG with gradients and noise (so that it compresses like art, not like a flat
// colour) through the engine's own PNG writer, and returns its bytes.
std::vector<unsigned char> makePng()
{
    const int size = 1024;
    std::vector<unsigned char> pixels(size_t(size) * size * 4);
    uint32_t seed = 12345;
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            seed = seed * 1664525u + 1013904223u;
            unsigned char* p = &pixels[(size_t(y) * size + size_t(x)) * 4];
            p[0] = (unsigned char)(x / 4);
            p[1] = (unsigned char)(y / 4);
            p[2] = (unsigned char)((x + y) / 8 + (seed >> 29));
            p[3] = (unsigned char)(((x / 64 + y / 64) & 1) ? 255 : 128 + (seed >> 30));
        }
    }
    auto* image = new engine::Image();
    std::vector<unsigned char> bytes;
    char path[] = "/tmp/qx-bench-XXXXXX";
    int fd = mkstemp(path);
    if (fd >= 0)
    {
        close(fd);
        const std::string file = std::string(path) + ".png";
        if (image->initWithRawData(pixels.data(), ssize_t(pixels.size()), size, size, 8, false) &&
            image->saveToFile(file, false))
        {
            std::ifstream in(file, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        std::remove(file.c_str());
        std::remove(path);
    }
    image->release();
    return bytes;
}

void BM_DecodePng1024(benchmark::State& state)
{
    static const std::vector<unsigned char> png = makePng();
    if (png.empty())
    {
        state.SkipWithError("could not make the PNG");
        return;
    }
    for (auto _ : state)
    {
        auto* image = new engine::Image();
        bool ok = image->initWithImageData(png.data(), ssize_t(png.size()));
        benchmark::DoNotOptimize(ok);
        image->release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 1024 * 1024 * 4);
    state.counters["png_bytes"] = double(png.size());
}
BENCHMARK(BM_DecodePng1024)->Unit(benchmark::kMillisecond);

} // namespace
