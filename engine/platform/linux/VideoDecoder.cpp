/*
 * Decodes the video stream of a local file or an HTTP source into tightly packed RGBA frames, each
 * with its time in seconds, using FFmpeg. open() builds the demuxer, then the decoder, then the
 * frame and packet; nextFrame() feeds packets to the decoder until a picture comes out, and
 * receiveFrame() converts it. A network source is read by an HttpRangeReader behind a custom
 * AVIOContext, a local one by FFmpeg's file protocol. A failure inside open() goes through fail(),
 * which keeps the message and closes everything, while nextFrame() and seek() report failure and
 * leave the decoder open.
 */
#include "engine/platform/VideoDecoder.h"

#include "engine/core/Log.h"
#include "engine/platform/linux/HttpRangeReader.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace engine
{

namespace
{

// The widest block the scaler writes at once, in bytes.
constexpr size_t kScaledAlignment = 64;

bool startsWithNoCase(const std::string& text, const char* prefix)
{
    size_t i = 0;
    for (; prefix[i] != '\0'; ++i)
    {
        if (i >= text.size() ||
            std::tolower(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(prefix[i]))
        {
            return false;
        }
    }
    return true;
}

// Every input the demuxer asks for goes through here: only the file the caller named is opened, so a
// playlist or script format cannot reach other files or hosts. A network source is read through its own
// reader and opens nothing here.
int openOnlyNamedSource(AVFormatContext* format, AVIOContext** io, const char* url, int flags,
                        AVDictionary** options)
{
    // opaque is the address of _url, set in open(). For a network source that string is empty, so
    // every request is refused here.
    const auto* named = static_cast<const std::string*>(format->opaque);
    if (url == nullptr || named == nullptr || named->empty() || *named != url)
    {
        return AVERROR(EPERM);
    }
    AVDictionary* local = nullptr;
    // The whitelist entry needs a dictionary even when the demuxer passes none. The local one then
    // holds it; otherwise local stays null and freeing it below does nothing.
    AVDictionary** dictionary = options != nullptr ? options : &local;
    av_dict_set(dictionary, "protocol_whitelist", format->protocol_whitelist, 0);
    const int code = avio_open2(io, url, flags, &format->interrupt_callback, dictionary);
    av_dict_free(&local);
    return code;
}

// The demuxer's reads and seeks of a network source.
int readFromReader(void* opaque, uint8_t* buffer, int size)
{
    auto* reader = static_cast<HttpRangeReader*>(opaque);
    // A negative size is raised to 0 first, since the cast to size_t would turn -1 into a huge
    // count.
    const long n = reader->read(buffer, static_cast<size_t>(std::max(size, 0)));
    if (n > 0)
    {
        return static_cast<int>(n);
    }
    if (n == 0)
    {
        // FFmpeg expects the end of input as AVERROR_EOF, not as a count of zero.
        return AVERROR_EOF;
    }
    // A read cut short by the caller is reported as an exit, apart from a genuine I/O error.
    return reader->wasInterrupted() ? AVERROR_EXIT : AVERROR(EIO);
}

// Returns the new absolute position, or the total size for AVSEEK_SIZE, which must not move the
// reader. A negative reader size means the length is unknown, so both the size query and SEEK_END
// then give ENOSYS. With a size of 5000, SEEK_END and -128 lead to 4872.
int64_t seekInReader(void* opaque, int64_t offset, int whence)
{
    auto* reader = static_cast<HttpRangeReader*>(opaque);
    // AVSEEK_FORCE is a flag bit mixed into whence; left in, it would make the comparisons below
    // fail.
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE)
    {
        return reader->size() >= 0 ? reader->size() : AVERROR(ENOSYS);
    }
    int64_t target = offset;
    if (whence == SEEK_CUR)
    {
        target = reader->position() + offset;
    }
    else if (whence == SEEK_END)
    {
        if (reader->size() < 0)
        {
            return AVERROR(ENOSYS);
        }
        target = reader->size() + offset;
    }
    else if (whence != SEEK_SET)
    {
        return AVERROR(EINVAL);
    }
    return reader->seek(target) ? target : AVERROR(EINVAL);
}

std::string avErrorText(int code)
{
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buffer, sizeof(buffer));
    return buffer;
}

} // namespace

VideoDecoder::VideoDecoder() = default;

VideoDecoder::~VideoDecoder()
{
    close();
}

// Works on any half-finished open() and may be called again on a closed decoder. The order
// matters: the demuxer goes before the _io it may still use, and _io before the reader that its
// callbacks point to.
void VideoDecoder::close()
{
    // sws_freeContext() takes the pointer by value, so it is nulled by hand; the FFmpeg calls
    // below take its address and null it themselves.
    if (_scaler != nullptr)
    {
        sws_freeContext(_scaler);
        _scaler = nullptr;
    }
    av_frame_free(&_frame);
    av_packet_free(&_packet);
    avcodec_free_context(&_codec);
    avformat_close_input(&_format);
    if (_io != nullptr)
    {
        // avio_context_free() does not release the buffer. It is taken from _io and not from the
        // pointer first allocated, because FFmpeg may have replaced it since.
        av_freep(&_io->buffer);
        avio_context_free(&_io);
    }
    {
        // wake() takes the same lock, so it finds either a live reader or null, not one halfway
        // through destruction.
        std::lock_guard<std::mutex> lock(_readerMutex);
        _reader.reset();
    }
    _stream = -1;
    _width = _height = 0;
    _lastSeconds = -1.0;
    _flushed = false;
}

// The message is built before close(), which destroys the reader whose error text may be what was
// passed in. A code of 0 means there is no FFmpeg text to add. It returns false so that callers
// can return its result directly.
bool VideoDecoder::fail(const std::string& what, int code)
{
    _error = code != 0 ? what + ": " + avErrorText(code) : what;
    close();
    return false;
}

// Checks the scheme first, then each byte: a tab or line break is refused, while a space (0x20)
// and bytes from 0x80 up pass, the latter thanks to the unsigned cast. why may be null and is left
// untouched when the URL is accepted.
bool VideoDecoder::isNetworkSource(const std::string& source, std::string* why)
{
    const char* reason = nullptr;
    if (!startsWithNoCase(source, "http://") && !startsWithNoCase(source, "https://"))
    {
        reason = "not an http or https URL";
    }
    else if (std::any_of(source.begin(), source.end(),
                         [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
    {
        reason = "control character in the URL";
    }
    if (reason != nullptr && why != nullptr)
    {
        *why = reason;
    }
    return reason == nullptr;
}

void VideoDecoder::initNetwork()
{
    HttpRangeReader::initLibrary();
}

// Meant for a thread other than the one that is reading. The lock is held across the call, so
// close() cannot destroy the reader until it returns.
void VideoDecoder::wake()
{
    std::lock_guard<std::mutex> lock(_readerMutex);
    if (_reader != nullptr)
    {
        _reader->wake();
    }
}

// FFmpeg polls this during blocking work and gives up when it returns nonzero. An unset
// _interrupted counts as no interruption.
int VideoDecoder::interruptCallback(void* self)
{
    const auto* decoder = static_cast<const VideoDecoder*>(self);
    return decoder->_interrupted && decoder->_interrupted() ? 1 : 0;
}

// Needs _format to be allocated already, as the finished AVIOContext is attached to it. On failure
// fail() has closed everything, including _format, so the caller just returns.
bool VideoDecoder::openNetworkInput(const std::string& url, const std::string& caFile)
{
    {
        // The lock covers only the change of the pointer. It is released before the reader's
        // open(), so wake() can get through while that call waits.
        std::lock_guard<std::mutex> lock(_readerMutex);
        _reader = std::make_unique<HttpRangeReader>();
    }
    HttpRangeReader::Options options;
    options.caFile = caFile;
    options.stallSeconds = _networkTimeout;
    options.minProgressBytes = kMinProgressBytes;
    options.interrupted = [this]() { return _interrupted && _interrupted(); };
    options.waitSliceMilliseconds = _networkWaitSlice;
    if (!_reader->open(url, options))
    {
        return fail(_reader->error(), 0);
    }
    constexpr int kBufferSize = 64 * 1024;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (buffer == nullptr)
    {
        return fail("out of memory", 0);
    }
    // Read-only, hence the 0 and the null write callback. From here the context holds the buffer;
    // had the call failed, it would still be ours to free.
    _io = avio_alloc_context(buffer, kBufferSize, 0, _reader.get(), &readFromReader, nullptr, &seekInReader);
    if (_io == nullptr)
    {
        av_free(buffer);
        return fail("out of memory", 0);
    }
    // A server without ranges can still be read from the start again, but the demuxer should not plan on
    // jumping about in it.
    _io->seekable = _reader->acceptsRanges() ? AVIO_SEEKABLE_NORMAL : 0;
    // With a pb already set, avformat_open_input() reads from it instead of opening the URL, and
    // the custom flag keeps the demuxer from closing it. close() does that.
    _format->pb = _io;
    _format->flags |= AVFMT_FLAG_CUSTOM_IO;
    return true;
}

// Starts from close(), so one decoder can be opened again for another source. The steps depend on
// each other: callbacks and custom input are set before the demuxer opens, and the stream must be
// known before its decoder can be.
bool VideoDecoder::open(const std::string& source, bool network, const std::string& caFile)
{
    close();
    _error.clear();
    std::string url;
    const char* protocols = nullptr;
    if (network)
    {
        std::string why;
        if (!isNetworkSource(source, &why))
        {
            return fail(why, 0);
        }
        url = source;
        // The demuxer itself opens nothing for a network source.
        _url.clear();
        protocols = "none";
    }
    else
    {
        struct stat info = {};
        // stat() follows links, so a link to a regular file is accepted, while a directory, pipe
        // or device is refused.
        if (source.empty() || ::stat(source.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        {
            return fail("no such file", 0);
        }
        // The prefix keeps the whole name a file name, whatever it starts with.
        url = "file:" + source;
        // openOnlyNamedSource() compares against this member, so it must equal the URL passed to
        // avformat_open_input(), prefix included.
        _url = url;
        protocols = "file";
    }

    _format = avformat_alloc_context();
    if (_format == nullptr)
    {
        return fail("out of memory", 0);
    }
    // These are pointers into this object, so it must stay at the same address while the format
    // context lives.
    _format->opaque = &_url;
    _format->io_open = &openOnlyNamedSource;
    _format->interrupt_callback.callback = &VideoDecoder::interruptCallback;
    _format->interrupt_callback.opaque = this;
    if (network && !openNetworkInput(url, caFile))
    {
        return false;
    }
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", protocols, 0);
    int code = avformat_open_input(&_format, url.c_str(), nullptr, &options);
    // FFmpeg leaves behind the entries it did not use, so the dictionary is freed whether the open
    // succeeded or not.
    av_dict_free(&options);
    if (code < 0)
    {
        // Freed by the failed open (a custom input is left to us).
        _format = nullptr;
        // The reader's own message says more than the general code that FFmpeg passes on.
        if (_reader != nullptr && _reader->lastReadFailed())
        {
            return fail("cannot open: " + _reader->error(), 0);
        }
        return fail("cannot open", code);
    }
    // Reads ahead to fill in what the header did not say. The packets read here are kept and come
    // out of av_read_frame() later.
    code = avformat_find_stream_info(_format, nullptr);
    if (code < 0)
    {
        return fail("cannot read the stream information", code);
    }
    const AVCodec* decoder = nullptr;
    _stream = av_find_best_stream(_format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (_stream < 0 || decoder == nullptr)
    {
        // A negative _stream is itself an FFmpeg error code; a stream without a decoder has no
        // code to show.
        return fail("no decodable video stream", _stream < 0 ? _stream : 0);
    }
    AVStream* stream = _format->streams[_stream];
    _codec = avcodec_alloc_context3(decoder);
    if (_codec == nullptr)
    {
        return fail("out of memory", 0);
    }
    code = avcodec_parameters_to_context(_codec, stream->codecpar);
    if (code >= 0)
    {
        code = avcodec_open2(_codec, decoder, nullptr);
    }
    if (code < 0)
    {
        return fail("cannot open the decoder", code);
    }
    _width = _codec->width;
    _height = _codec->height;
    // This size is fixed as the output size and is checked before any buffer size is worked out
    // from it.
    if (_width <= 0 || _height <= 0 || _width > kMaxDimension || _height > kMaxDimension)
    {
        return fail("unsupported frame size", 0);
    }
    _frame = av_frame_alloc();
    _packet = av_packet_alloc();
    if (_frame == nullptr || _packet == nullptr)
    {
        return fail("out of memory", 0);
    }
    // Seconds per timestamp unit: with a time base of 1/90000, a timestamp 180000 past _startTime
    // is 2.0 seconds.
    _timeBase = av_q2d(stream->time_base);
    _startTime = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    const AVRational rate = av_guess_frame_rate(_format, stream, nullptr);
    if (rate.num > 0 && rate.den > 0)
    {
        // The frame rate turned over: 25/1 gives 0.04 seconds. It is used only for frames that
        // carry no timestamp.
        _frameDuration = av_q2d(av_inv_q(rate));
    }
    return true;
}

// Expects _frame to have just been filled by nextFrame(), and drops its reference on both ways out
// so that it can be filled again.
VideoDecoder::Result VideoDecoder::receiveFrame(std::vector<uint8_t>& rgba, double& seconds)
{
    // The context is reused while the frame's size and format stay the same and rebuilt when they
    // change mid-stream. The output keeps the size found in open().
    _scaler = sws_getCachedContext(_scaler, _frame->width, _frame->height,
                                   static_cast<AVPixelFormat>(_frame->format), _width, _height,
                                   AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (_scaler == nullptr)
    {
        av_frame_unref(_frame);
        _error = "cannot convert the frame";
        return Result::ERROR;
    }
    // The scaler writes whole SIMD blocks, past the end of a narrow row: it draws into rows of an aligned
    // stride, with a spare row below, and the frame is copied out row by row.
    const size_t row = static_cast<size_t>(_width) * 4;
    // Rounds up to a multiple of 64: a width of 100 gives a row of 400 and a stride of 448, while
    // a width of 16 gives 64 for both.
    const size_t stride = (row + kScaledAlignment - 1) / kScaledAlignment * kScaledAlignment;
    _scaled.resize(stride * (static_cast<size_t>(_height) + 1));
    uint8_t* planes[4] = {_scaled.data(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(stride), 0, 0, 0};
    sws_scale(_scaler, _frame->data, _frame->linesize, 0, _frame->height, planes, strides);
    rgba.resize(row * static_cast<size_t>(_height));
    for (size_t y = 0; y < static_cast<size_t>(_height); ++y)
    {
        std::memcpy(rgba.data() + y * row, _scaled.data() + y * stride, row);
    }
    const int64_t timestamp = _frame->best_effort_timestamp;
    if (timestamp != AV_NOPTS_VALUE)
    {
        seconds = static_cast<double>(timestamp - _startTime) * _timeBase;
    }
    else
    {
        // After a frame at 2.0 with a duration of 0.04 this gives 2.04. A negative _lastSeconds
        // means no frame has come out yet.
        seconds = _lastSeconds < 0.0 ? 0.0 : _lastSeconds + _frameDuration;
    }
    _lastSeconds = seconds;
    av_frame_unref(_frame);
    return Result::FRAME;
}

// The decoder is asked for a frame before any packet is read, because one packet may yield several
// frames and one frame may need several packets. The loop reads on only while the decoder wants
// more input.
VideoDecoder::Result VideoDecoder::nextFrame(std::vector<uint8_t>& rgba, double& seconds)
{
    if (!isOpen())
    {
        return Result::ERROR;
    }
    while (true)
    {
        int code = avcodec_receive_frame(_codec, _frame);
        if (code == 0)
        {
            return receiveFrame(rgba, seconds);
        }
        if (code == AVERROR_EOF)
        {
            return Result::END;
        }
        if (code != AVERROR(EAGAIN))
        {
            _error = "cannot decode: " + avErrorText(code);
            return Result::ERROR;
        }
        if (_flushed)
        {
            return Result::END;
        }
        code = av_read_frame(_format, _packet);
        if (code == AVERROR_EOF)
        {
            // Drain the frames the decoder still holds.
            _flushed = true;
            // A null packet starts draining: the next calls return the frames held back for
            // reordering, then AVERROR_EOF.
            avcodec_send_packet(_codec, nullptr);
            continue;
        }
        if (code < 0)
        {
            _error = "cannot read: " +
                     (_reader != nullptr && _reader->lastReadFailed() ? _reader->error() : avErrorText(code));
            return Result::ERROR;
        }
        // Packets of other streams, such as audio, are dropped.
        if (_packet->stream_index == _stream)
        {
            code = avcodec_send_packet(_codec, _packet);
            // A packet with invalid data is passed over, so one damaged spot does not end
            // playback.
            if (code < 0 && code != AVERROR(EAGAIN) && code != AVERROR_INVALIDDATA)
            {
                av_packet_unref(_packet);
                _error = "cannot decode: " + avErrorText(code);
                return Result::ERROR;
            }
        }
        // av_read_frame() hands over a reference each time, which would leak if it were not
        // released before the next read.
        av_packet_unref(_packet);
    }
}

// Lands on a key frame at or before the target, so the next frames may be earlier than asked; they
// are not skipped here.
bool VideoDecoder::seek(double seconds)
{
    if (!isOpen())
    {
        return false;
    }
    // Written as a negation so that a NaN time base is refused too.
    if (!(_timeBase > 0.0))
    {
        return false;
    }
    // With 0.0 as the first argument, NaN also becomes 0.0, since the comparison inside std::max
    // is false.
    const double target = std::max(0.0, seconds);
    // At 1/90000, 2.5 seconds become 225000 units, added to _startTime.
    const int64_t timestamp = _startTime + static_cast<int64_t>(std::llround(target / _timeBase));
    if (av_seek_frame(_format, _stream, timestamp, AVSEEK_FLAG_BACKWARD) < 0)
    {
        return false;
    }
    // Frames from the old position must not come out after the jump. Flushing also ends draining,
    // so decoding can go on after the end was reached.
    avcodec_flush_buffers(_codec);
    _flushed = false;
    _lastSeconds = -1.0;
    return true;
}

} // namespace engine
