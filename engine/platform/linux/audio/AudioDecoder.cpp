/*
 * Decodes audio held wholly in memory into interleaved 16-bit frames, through mpg123 or
 * libsndfile. openFile() loads a file and picks the library from its extension; openData() checks
 * the sizes that the headers declare before either library sees the bytes, then builds a decoder
 * that owns them. Both libraries read by callbacks into a MemoryStream inside the decoder object,
 * so that object must stay in place while its handle is open. After a decoding error readFrames()
 * returns 0 until seekFrame() clears the state.
 */
#include "engine/platform/audio/AudioDecoder.h"

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"

#include <mpg123.h>
#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace engine
{

namespace
{

// The file's bytes and a read position; both libraries read through it.
struct MemoryStream
{
    Data data;
    // Stays between 0 and size(), which read() relies on when it subtracts.
    int64_t position = 0;

    int64_t size() const { return static_cast<int64_t>(data.getSize()); }

    // Returns the new position, or -1 with the position unchanged. A target past the end stops at
    // the end: in 100 bytes, seeking to 150 gives 100. A target before the start is refused.
    int64_t seek(int64_t offset, int whence)
    {
        int64_t base = 0;
        if (whence == SEEK_CUR)
            base = position;
        else if (whence == SEEK_END)
            base = size();
        else if (whence != SEEK_SET)
            return -1;
        // Offsets come from the file's own headers: keep the sum from overflowing.
        if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0)
            return -1;
        position = std::min(base + offset, size());
        return position;
    }

    // Gives fewer bytes near the end: with 100 bytes, position 90 and a count of 32 it copies 10,
    // and the next call returns 0, which the libraries take as the end.
    int64_t read(void* out, int64_t count)
    {
        if (count <= 0 || position >= size())
            return 0;
        const int64_t n = std::min(count, size() - position);
        std::memcpy(out, data.getBytes() + position, static_cast<size_t>(n));
        position += n;
        return n;
    }
};

// The bytes 00 01 02 give 258. The caller must have checked that three bytes are there.
uint32_t bigEndian24(const unsigned char* p)
{
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2]);
}

// The bytes 2C 01 00 00 give 300. Each byte is widened before its shift, since a byte of 0x80 or
// more moved up by 24 would not fit in an int.
uint32_t littleEndian32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// A FLAC stream's metadata blocks, each of which must fit in the bytes that follow its header: the decoder
// allocates what a block declares before it reads it.
const char* flacMetadataMisfit(const unsigned char* bytes, size_t size)
{
    // Skips the four-byte marker. declaredSizeMisfit() has matched it, so size is at least 4 and
    // the subtractions below cannot wrap.
    size_t at = 4;
    // at never passes size, and each round moves it on by four bytes or more, so the walk ends
    // even when no block is marked as the last.
    for (;;)
    {
        if (size - at < 4)
            return "its metadata ends before its audio";
        // The top bit of a block header marks the last block, and the next three bytes hold the
        // length: 84 00 00 10 is a last block of 16 bytes.
        const bool last = (bytes[at] & 0x80) != 0;
        const uint32_t length = bigEndian24(bytes + at + 1);
        at += 4;
        // Compared with what is left, not by adding to at, so a large length cannot overflow the
        // sum.
        if (length > size - at)
            return "a metadata block is longer than the file";
        at += length;
        if (last)
            return nullptr;
    }
}

// The Vorbis comment header of an Ogg stream (the packet at the start of the second page): its vendor text
// and its comment count are allocated as declared, so neither may promise more than the file holds.
const char* vorbisCommentsMisfit(const unsigned char* bytes, size_t size)
{
    // Offset of the current page's header. It stays at or below size, which keeps size - page from
    // wrapping.
    size_t page = 0;
    for (int pageNumber = 0; pageNumber < 2; ++pageNumber)
    {
        if (size - page < 27 || std::memcmp(bytes + page, "OggS", 4) != 0)
            return nullptr; // not for this check to judge
        // A page header is 27 bytes, the last of which counts the entries of the segment table
        // that follows.
        const size_t segments = bytes[page + 26];
        if (size - page - 27 < segments)
            return nullptr;
        // The body length is the sum of the table: entries of 255, 255 and 40 make 550 bytes.
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i)
            body += bytes[page + 27 + i];
        const size_t start = page + 27 + segments;
        if (pageNumber == 0)
        {
            // The first page is only stepped over. A body cut short by the end of the file brings
            // page to size, and the next round then returns null.
            page = start + std::min(body, size - start);
            continue;
        }
        const size_t inPage = std::min(body, size - start);
        const unsigned char* packet = bytes + start;
        // Eleven bytes are seven of packet type and name plus four of vendor length. With fewer,
        // the length could not be read.
        if (inPage < 11 || std::memcmp(packet, "\x03vorbis", 7) != 0)
            return nullptr;
        const uint32_t vendor = littleEndian32(packet + 7);
        // start + 11 is within the file by now, because inPage is at least 11 and was capped by
        // the bytes left.
        if (vendor > size - start - 11)
            return "its comment header names a vendor longer than the file";
        // The vendor text and the four-byte count must both lie in this page before the count is
        // read; the text may run on into later pages.
        if (inPage - 11 < static_cast<size_t>(vendor) + 4)
            return nullptr; // the count lies beyond this page
        const uint32_t comments = littleEndian32(packet + 11 + vendor);
        // Each comment takes at least its own four-byte length, so the bytes left divided by four
        // is the highest possible count: 100 bytes allow 25. The 15 is the 11 bytes before the
        // vendor text and the count's four.
        if (comments > (size - start - 15 - vendor) / 4)
            return "its comment header counts more comments than the file holds";
        return nullptr;
    }
    return nullptr;
}

// An ID3v2 tag before MP3 audio: the decoder reads the whole tag as its header declares.
const char* id3TagMisfit(const unsigned char* bytes, size_t size)
{
    if (size < 10)
        return "its tag header is cut short";
    uint32_t length = 0;
    for (int i = 6; i < 10; ++i)
    {
        // Each size byte carries seven bits, so a set top bit cannot belong to a valid size.
        if (bytes[i] & 0x80)
            return "its tag size is not a tag size";
        // The bytes 00 00 02 01 give 2 * 128 + 1 = 257.
        length = (length << 7) | bytes[i];
    }
    // A footer takes ten more bytes that the declared length leaves out.
    const size_t footer = (bytes[5] & 0x10) != 0 ? 10 : 0;
    // The second test runs only when length fits in size - 10, so its subtraction cannot wrap.
    if (length > size - 10 || footer > size - 10 - length)
        return "its tag is longer than the file";
    return nullptr;
}

// Null when every size the file's headers declare (and its decoder allocates before reading) fits in the
// file; else why not.
const char* declaredSizeMisfit(const Data& data)
{
    const unsigned char* bytes = data.getBytes();
    const size_t size = static_cast<size_t>(data.getSize());
    // Goes by the leading bytes, not by the name or the chosen library, so a FLAC file named as
    // MP3 is checked as FLAC. Data with none of these marks returns null and is left to its
    // decoder.
    if (size >= 4 && std::memcmp(bytes, "fLaC", 4) == 0)
        return flacMetadataMisfit(bytes, size);
    if (size >= 4 && std::memcmp(bytes, "OggS", 4) == 0)
        return vorbisCommentsMisfit(bytes, size);
    if (size >= 3 && std::memcmp(bytes, "ID3", 3) == 0)
        return id3TagMisfit(bytes, size);
    return nullptr;
}

// The user pointer in these callbacks is the decoder's own _stream, passed to sf_open_virtual().
sf_count_t vioLength(void* user)
{
    return static_cast<MemoryStream*>(user)->size();
}
sf_count_t vioSeek(sf_count_t offset, int whence, void* user)
{
    return static_cast<MemoryStream*>(user)->seek(offset, whence);
}
sf_count_t vioRead(void* ptr, sf_count_t count, void* user)
{
    return static_cast<MemoryStream*>(user)->read(ptr, count);
}
// Files are opened for reading only; the callback fills its place in the table and reports nothing
// written.
sf_count_t vioWrite(const void*, sf_count_t, void*)
{
    return 0;
}
sf_count_t vioTell(void* user)
{
    return static_cast<MemoryStream*>(user)->position;
}

// libsndfile keeps the address of _stream, so the object is held by pointer and not moved once
// opened. The destructor body closes the file before the members, and the bytes with them, are
// destroyed.
class SndfileDecoder : public AudioDecoder
{
public:
    ~SndfileDecoder() override
    {
        if (_file)
            sf_close(_file);
    }

    bool open(Data data, const std::string& name)
    {
        // The bytes must be in place first: sf_open_virtual() reads the header through the
        // callbacks before it returns.
        _stream.data = std::move(data);
        SF_VIRTUAL_IO io{vioLength, vioSeek, vioRead, vioWrite, vioTell};
        SF_INFO info{};
        _file = sf_open_virtual(&io, SFM_READ, &info, &_stream);
        if (!_file)
        {
            // There is no handle after a failed open, so the error is asked for with null.
            log("audio: cannot read \"%s\": %s", name.c_str(), sf_strerror(nullptr));
            return false;
        }
        // On refusal _file stays set and the destructor closes it, as openData() drops the
        // decoder.
        if (info.channels < 1 || info.channels > 2 || info.samplerate < 1 || info.samplerate > kMaxSampleRate)
        {
            log("audio: \"%s\" has %d channels at %d Hz; one or two channels are supported", name.c_str(),
                info.channels, info.samplerate);
            return false;
        }
        _channels = info.channels;
        _sampleRate = info.samplerate;
        // -1 stands for an unknown length, here and in MpegDecoder.
        _totalFrames = info.frames >= 0 ? static_cast<int64_t>(info.frames) : -1;
        // Describes how the samples are stored, not what readFrames() gives, which is 16-bit
        // either way. Forms other than these integer ones, such as float or compressed data, count
        // as not linear, with 0 bits.
        switch (info.format & SF_FORMAT_SUBMASK)
        {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
            _linearPcm = true;
            _bitsPerSample = 8;
            break;
        case SF_FORMAT_PCM_16:
            _linearPcm = true;
            _bitsPerSample = 16;
            break;
        case SF_FORMAT_PCM_24:
            _linearPcm = true;
            _bitsPerSample = 24;
            break;
        case SF_FORMAT_PCM_32:
            _linearPcm = true;
            _bitsPerSample = 32;
            break;
        default:
            _linearPcm = false;
            _bitsPerSample = 0;
            break;
        }
        // True when the stored samples are not in this machine's order: on a little-endian host, big-endian.
        _bigEndian = sf_command(_file, SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) == SF_TRUE;
        _name = name;
        return true;
    }

    // Counts in frames, so out needs room for frames times the channel count. The result may be
    // short, and 0 means the end or an error, told apart by the failed state.
    size_t readFrames(int16_t* out, size_t frames) override
    {
        if (!_file || _failed || frames == 0)
            return 0;
        const sf_count_t n = sf_readf_short(_file, out, static_cast<sf_count_t>(frames));
        if (n <= 0)
        {
            // Zero frames alone is the normal end; only a recorded error sets _failed.
            if (sf_error(_file) != SF_ERR_NO_ERROR)
            {
                log("audio: decoding \"%s\" failed: %s", _name.c_str(), sf_strerror(_file));
                _failed = true;
            }
            return 0;
        }
        return static_cast<size_t>(n);
    }

    bool seekFrame(int64_t frame) override
    {
        if (!_file || frame < 0)
            return false;
        // Cleared before the seek, so that a decoder stopped by an error can be tried again from
        // another place.
        _failed = false;
        return sf_seek(_file, static_cast<sf_count_t>(frame), SEEK_SET) >= 0;
    }

private:
    MemoryStream _stream;
    SNDFILE* _file = nullptr;
    std::string _name;
};

// mpg123 reads and seeks through these two, with handle being the _stream given to
// mpg123_open_handle().
ssize_t mpgRead(void* handle, void* out, size_t count)
{
    return static_cast<ssize_t>(static_cast<MemoryStream*>(handle)->read(out, static_cast<int64_t>(count)));
}
off_t mpgSeek(void* handle, off_t offset, int whence)
{
    return static_cast<off_t>(static_cast<MemoryStream*>(handle)->seek(offset, whence));
}

// Like SndfileDecoder, it owns both the bytes and the handle reading them by address, and must
// stay in place once opened. The destructor also serves an open() that stopped halfway.
class MpegDecoder : public AudioDecoder
{
public:
    ~MpegDecoder() override
    {
        if (_handle)
        {
            mpg123_close(_handle);
            mpg123_delete(_handle);
        }
    }

    bool open(Data data, const std::string& name)
    {
        static std::once_flag once;
        // The library's setup is for the whole process, and call_once keeps it to one run even
        // when decoders are opened on several threads.
        std::call_once(once, [] { mpg123_init(); });
        _name = name;
        _stream.data = std::move(data);
        int err = MPG123_OK;
        _handle = mpg123_new(nullptr, &err);
        if (!_handle)
        {
            log("audio: no MP3 decoder for \"%s\"", name.c_str());
            return false;
        }
        mpg123_param(_handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        // Ask for 16-bit signed output at whatever rate and channel count the stream has.
        mpg123_format_none(_handle);
        const long* rates = nullptr;
        size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        for (size_t i = 0; i < rateCount; ++i)
            mpg123_format(_handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        // The callbacks must be installed before the handle is opened, because opening already
        // uses them. The cleanup callback is null since _stream belongs to this object.
        if (mpg123_replace_reader_handle(_handle, mpgRead, mpgSeek, nullptr) != MPG123_OK ||
            mpg123_open_handle(_handle, &_stream) != MPG123_OK)
        {
            log("audio: cannot read \"%s\" as MP3", name.c_str());
            return false;
        }
        long rate = 0;
        int channels = 0;
        int encoding = 0;
        // Reads on to the first audio frame to learn the format, so data without one fails here.
        if (mpg123_getformat(_handle, &rate, &channels, &encoding) != MPG123_OK)
        {
            log("audio: cannot read \"%s\" as MP3: %s", name.c_str(), mpg123_strerror(_handle));
            return false;
        }
        if (channels < 1 || channels > 2 || rate < 1 || rate > kMaxSampleRate ||
            encoding != MPG123_ENC_SIGNED_16)
        {
            log("audio: \"%s\" has an unsupported MP3 format", name.c_str());
            return false;
        }
        // Keep this one format for the whole stream, so a block always holds whole frames of it.
        mpg123_format_none(_handle);
        // From here on the only format allowed is the one just found; the list of all rates above
        // served to find it.
        mpg123_format(_handle, rate, channels, encoding);
        _channels = channels;
        _sampleRate = static_cast<int>(rate);
        // Counted in samples per channel, which are the frames used here; a negative value is an
        // error and becomes -1.
        const off_t length = mpg123_length(_handle);
        _totalFrames = length >= 0 ? static_cast<int64_t>(length) : -1;
        _linearPcm = false;
        _bitsPerSample = 0;
        return true;
    }

    // Keeps calling mpg123_read() until the block is full, as one call may give less than asked or
    // stop to announce a format. Frames decoded before an error are still returned, and the next
    // call gives 0.
    size_t readFrames(int16_t* out, size_t frames) override
    {
        if (!_handle || _failed || frames == 0)
            return 0;
        // Four bytes for stereo, two for mono. The library counts bytes, so at the end 4098 stereo
        // bytes become 1024 frames and two bytes are left out.
        const size_t frameBytes = static_cast<size_t>(_channels) * sizeof(int16_t);
        unsigned char* bytes = reinterpret_cast<unsigned char*>(out);
        size_t filled = 0;
        const size_t wanted = frames * frameBytes;
        while (filled < wanted)
        {
            size_t done = 0;
            const int rc = mpg123_read(_handle, bytes + filled, wanted - filled, &done);
            // Added before rc is looked at, because bytes can arrive together with a result other
            // than MPG123_OK.
            filled += done;
            if (rc == MPG123_DONE)
                break;
            // This is a notice, not an error. When the format is still the one open() settled on,
            // reading goes on; another would make the rest of the block mean something else to the
            // caller.
            if (rc == MPG123_NEW_FORMAT)
            {
                long rate = 0;
                int channels = 0;
                int encoding = 0;
                mpg123_getformat(_handle, &rate, &channels, &encoding);
                if (rate != _sampleRate || channels != _channels || encoding != MPG123_ENC_SIGNED_16)
                {
                    log("audio: \"%s\" changes format mid-stream", _name.c_str());
                    _failed = true;
                    break;
                }
                continue;
            }
            if (rc != MPG123_OK)
            {
                log("audio: decoding \"%s\" failed: %s", _name.c_str(), mpg123_strerror(_handle));
                _failed = true;
                break;
            }
            // Success without any bytes would otherwise repeat this loop without end.
            if (done == 0)
                break;
        }
        // A partial frame at the very end is dropped rather than played as noise.
        return filled / frameBytes;
    }

    bool seekFrame(int64_t frame) override
    {
        if (!_handle || frame < 0)
            return false;
        _failed = false;
        // The offset is in decoded frames, not in bytes of the file.
        return mpg123_seek(_handle, static_cast<off_t>(frame), SEEK_SET) >= 0;
    }

private:
    MemoryStream _stream;
    mpg123_handle* _handle = nullptr;
    std::string _name;
};

} // namespace

// Returns the lower-case text after the last dot of the file name: "a/Song.MP3" gives "mp3". In
// "a.b/song" the dot comes before the slash and belongs to a folder, so the result is empty.
std::string AudioDecoder::extensionOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Whatever is not mp3, including a name without an extension, goes to libsndfile, which tells
// formats apart by their content.
AudioDecoder::Kind AudioDecoder::kindForPath(const std::string& path)
{
    return extensionOf(path) == "mp3" ? Kind::Mpeg : Kind::Sndfile;
}

std::unique_ptr<AudioDecoder> AudioDecoder::openFile(const std::string& fullPath)
{
    FileUtils* files = FileUtils::getInstance();
    if (fullPath.empty() || !files || !files->isFileExist(fullPath))
    {
        log("audio: no file \"%s\"", fullPath.c_str());
        return nullptr;
    }
    // The size is checked before loading, so an oversized file is not read into memory first.
    const long size = files->getFileSize(fullPath);
    if (size <= 0 || size > kMaxFileBytes)
    {
        log("audio: \"%s\" is empty or too large (%ld bytes)", fullPath.c_str(), size);
        return nullptr;
    }
    Data data = files->getDataFromFile(fullPath);
    if (data.isNull())
    {
        log("audio: cannot read \"%s\"", fullPath.c_str());
        return nullptr;
    }
    return openData(std::move(data), kindForPath(fullPath), fullPath);
}

// Takes over the bytes. A decoder whose open() fails is destroyed on return, which closes its
// handle, and the caller gets null. name serves only for the log.
std::unique_ptr<AudioDecoder> AudioDecoder::openData(Data data, Kind kind, const std::string& name)
{
    if (data.isNull() || data.getSize() > kMaxFileBytes)
    {
        log("audio: \"%s\" is empty or too large", name.c_str());
        return nullptr;
    }
    // Must come before either library is given the data, since both act on these sizes while
    // opening.
    if (const char* misfit = declaredSizeMisfit(data))
    {
        log("audio: \"%s\" refused: %s", name.c_str(), misfit);
        return nullptr;
    }
    if (kind == Kind::Mpeg)
    {
        std::unique_ptr<MpegDecoder> decoder(new (std::nothrow) MpegDecoder());
        if (!decoder || !decoder->open(std::move(data), name))
            return nullptr;
        return decoder;
    }
    std::unique_ptr<SndfileDecoder> decoder(new (std::nothrow) SndfileDecoder());
    if (!decoder || !decoder->open(std::move(data), name))
        return nullptr;
    return decoder;
}

} // namespace engine
