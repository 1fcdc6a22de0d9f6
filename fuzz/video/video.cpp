// The video decoder over any file: open, decode every frame (a bounded number), seek back and decode again.
#include "engine/platform/VideoDecoder.h"

extern "C"
{
#include <libavutil/log.h>
}

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built once per process and reused by later inputs; the process id in the name keeps parallel
    // fuzzing processes from overwriting each other's file.
    static const std::string path = []
    {
        av_log_set_level(AV_LOG_QUIET);
        const char* folder = std::getenv("TMPDIR");
        return std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/qx-fuzz-video-" +
               std::to_string(::getpid());
    }();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    // A short write would hand the decoder a file that differs from the input, so such a run is
    // dropped.
    const bool written = std::fwrite(data, 1, size, file) == size;
    std::fclose(file);
    if (!written)
        return 0;

    unsigned sum = 0;
    engine::VideoDecoder decoder;
    if (decoder.open(path, false))
    {
        std::vector<uint8_t> rgba;
        double seconds = 0.0;
        for (int pass = 0; pass < 2; ++pass)
        {
            for (int i = 0; i < 16; ++i)
            {
                // Any result but FRAME ends the pass, yet the seek below still runs, so rewinding
                // after an end or an error is tried too. Two passes of 16 frames cap one input at
                // 32.
                if (decoder.nextFrame(rgba, seconds) != engine::VideoDecoder::Result::FRAME)
                    break;
                sum += rgba.empty() ? 0u : rgba.back();
            }
            if (!decoder.seek(0.0))
                break;
        }
    }
    ::unlink(path.c_str());
    // Keeps the reads from being optimised away.
    asm volatile("" : : "r"(sum));
    return 0;
}
