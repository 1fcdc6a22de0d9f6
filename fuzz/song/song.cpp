// Sound sources: instruments and tracks parsed, and short songs rendered.
#include "tools/sound/Song.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (64u << 10))
        return 0;
    tools::Song song;
    std::string error;
    if (song.parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz.song", error) &&
        song.seconds() * song.sampleRate() < 200000)
        tools::wavFile(song.render(), song.sampleRate());
    return 0;
}
