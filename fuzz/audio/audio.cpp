// Every audio reader over the same bytes: the stored-PCM path (".wav"), the converting path (".ogg") and the
// MP3 decoder (".mp3"), whole-file as effects load them, then block by block with seeks as music streams.
#include "engine/audio/ios/CDSoundEngine.h"
#include "engine/platform/audio/AudioDecoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// libsndfile's Ogg reader leaves libvorbis's header state behind on some malformed streams; that loss is
// the library's, bounded per file, and not what this target looks for.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:vorbis_info_init\n";
}

// Every header and block layout fits in a few kilobytes; longer inputs only decode more of the same samples
// and cut the run rate by orders of magnitude.
constexpr size_t kMaxInputSize = 8 * 1024;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInputSize)
        return 0;
    engine::Data bytes;
    bytes.copy(data, static_cast<ptrdiff_t>(size));
    unsigned sum = 0;
    for (const char* name : {"fuzz.wav", "fuzz.ogg", "fuzz.mp3"})
    {
        CDAudioData pcm;
        if (CDDecodeAudioData(bytes, name, &pcm) && !pcm.bytes.empty())
            sum += pcm.bytes.front() + pcm.bytes.back() + static_cast<unsigned>(pcm.format + pcm.frequency);
    }
    for (auto kind : {engine::AudioDecoder::Kind::Sndfile, engine::AudioDecoder::Kind::Mpeg})
    {
        std::unique_ptr<engine::AudioDecoder> decoder = engine::AudioDecoder::openData(bytes, kind, "fuzz");
        if (!decoder)
            continue;
        std::vector<int16_t> block(512 * static_cast<size_t>(decoder->channels()));
        for (int i = 0; i < 8; ++i)
        {
            const size_t frames = decoder->readFrames(block.data(), 512);
            if (frames == 0)
                break;
            sum += static_cast<unsigned>(block[frames * static_cast<size_t>(decoder->channels()) - 1]);
        }
        if (decoder->seekFrame(decoder->totalFrames() > 0 ? decoder->totalFrames() / 2 : 0))
            sum += static_cast<unsigned>(decoder->readFrames(block.data(), 512));
    }
    // Keeps the reads from being optimised away.
    asm volatile("" : : "r"(sum));
    return 0;
}
