#pragma once

#include "engine/core/Data.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace engine
{

// Decodes an audio file held in memory to interleaved signed 16-bit PCM, a block at a time: libsndfile for
// WAV, AIFF, CAF, OGG and FLAC, libmpg123 for MP3. The file's bytes come from the caller, so the same path
// serves files, memory and the fuzzer. Anything that is not one or two channels at a sane rate is refused.
class AudioDecoder
{
public:
    enum class Kind
    {
        Sndfile,
        Mpeg,
    };

    // Files larger than this are refused before they are read.
    static constexpr int64_t kMaxFileBytes = 64 * 1024 * 1024;
    static constexpr int kMaxSampleRate = 192000;

    // Mpeg for an "mp3" extension (any case), else Sndfile.
    static Kind kindForPath(const std::string& path);
    // The extension after the last dot of the last path component, or empty.
    static std::string extensionOf(const std::string& path);

    // Reads the whole file through FileUtils (size capped first). Null with a log line on failure.
    static std::unique_ptr<AudioDecoder> openFile(const std::string& fullPath);
    // Takes the bytes over. Null with a log line when they are not a supported audio stream.
    static std::unique_ptr<AudioDecoder> openData(Data data, Kind kind, const std::string& name);

    virtual ~AudioDecoder() = default;

    int channels() const { return _channels; }
    int sampleRate() const { return _sampleRate; }
    // Frames in the stream as the header tells, or -1 when unknown. Not trusted for allocation.
    int64_t totalFrames() const { return _totalFrames; }

    // What the file stores, for readers that accept only stored PCM.
    bool isLinearPcm() const { return _linearPcm; }
    bool isBigEndian() const { return _bigEndian; }
    int bitsPerSample() const { return _bitsPerSample; }

    // Up to `frames` interleaved frames into `out` (room for frames x channels samples). Returns the frames
    // read: 0 at the end of the stream or on a decoding error (then `failed` is true).
    virtual size_t readFrames(int16_t* out, size_t frames) = 0;
    // Positions the next read at `frame`; false when the stream cannot go there.
    virtual bool seekFrame(int64_t frame) = 0;
    bool failed() const { return _failed; }

protected:
    AudioDecoder() = default;

    int _channels = 0;
    int _sampleRate = 0;
    int64_t _totalFrames = -1;
    bool _linearPcm = false;
    bool _bigEndian = false;
    int _bitsPerSample = 16;
    bool _failed = false;
};

} // namespace engine
