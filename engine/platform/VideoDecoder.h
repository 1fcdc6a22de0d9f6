#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVIOContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace engine
{

class HttpRangeReader;

// Decodes the video stream of one local file or http(s) URL into RGBA frames with Debian's libavformat,
// libavcodec and libswscale. Only the source named is read: a file is opened through the file protocol alone
// (a name such as "concat:..." or "http:..." stays a file name), and a URL is read through our own range
// reader (libcurl), so a playlist inside the media cannot make the decoder open anything else. An https
// peer is verified (certificate and host name), and no request of a source that began on https (the
// demuxer's own range requests included) goes anywhere but https, whatever a redirect says.
//
// A network source fails once fewer than kMinProgressBytes arrive over its network timeout spent waiting for
// them (a server that sends nothing, or a byte now and then), and every wait ends soon after the interrupt
// answers true, at once when wake() follows, with the call failing.
class VideoDecoder
{
public:
    enum class Result
    {
        FRAME,
        END,
        ERROR,
    };

    // Frames larger than this on either side are refused as undecodable.
    static constexpr int kMaxDimension = 4096;
    // Seconds of waiting over which a network source must deliver kMinProgressBytes, else the read waiting
    // on it fails. The least a slow mobile connection still brings (some kilobytes a second) passes with
    // room to spare.
    static constexpr double kDefaultNetworkTimeout = 10.0;
    static constexpr size_t kMinProgressBytes = 4096;
    // How long one wait for the network may last before the interrupt is asked again, unless woken.
    static constexpr int kDefaultNetworkWaitSliceMilliseconds = 50;

    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // A local path, or an http/https URL when `network`. False, with the reason in error(), when the source
    // cannot be opened or has no decodable video stream. `caFile`: a PEM file of the certificate
    // authorities an https peer is checked against; empty for the system's.
    bool open(const std::string& source, bool network, const std::string& caFile = std::string());
    // Whether open could take `source` as a network source (an http or https URL without control
    // characters); the reason in `why` when not.
    static bool isNetworkSource(const std::string& source, std::string* why = nullptr);
    // Sets up the network libraries once; on the main thread, before a network source opens on another.
    static void initNetwork();
    // Asked between the waits of open, reads and seeks; once it answers true they fail. Any thread may make
    // its answer true; it is called on the thread using the decoder. Empty for none.
    void setInterrupt(std::function<bool()> interrupted) { _interrupted = std::move(interrupted); }
    void setNetworkTimeout(double seconds) { _networkTimeout = seconds; }
    // For the sources opened from now on.
    void setNetworkWaitSlice(int milliseconds) { _networkWaitSlice = milliseconds; }
    // Ends the network wait under way (or else the next one) at once, so that the interrupt is asked again:
    // from any thread, at any time, the decoder open or not.
    void wake();
    void close();
    bool isOpen() const { return _codec != nullptr; }

    int width() const { return _width; }
    int height() const { return _height; }
    // Seconds each frame is shown (from the stream's frame rate; 1/25 when it gives none).
    double frameDuration() const { return _frameDuration; }

    // The next frame, as width x height RGBA rows from the top, with its time in seconds from the start.
    Result nextFrame(std::vector<uint8_t>& rgba, double& seconds);
    // Back to the frame at or before the time; false when the source cannot seek.
    bool seek(double seconds);

    const std::string& error() const { return _error; }

private:
    bool fail(const std::string& what, int code);
    bool openNetworkInput(const std::string& url, const std::string& caFile);
    static int interruptCallback(void* self);
    Result receiveFrame(std::vector<uint8_t>& rgba, double& seconds);

    AVFormatContext* _format = nullptr;
    AVCodecContext* _codec = nullptr;
    SwsContext* _scaler = nullptr;
    AVFrame* _frame = nullptr;
    AVPacket* _packet = nullptr;
    std::vector<uint8_t> _scaled; // the scaler's output, in aligned rows
    int _stream = -1;
    int _width = 0;
    int _height = 0;
    double _timeBase = 0.0;
    int64_t _startTime = 0;
    double _frameDuration = 1.0 / 25.0;
    double _lastSeconds = -1.0;
    bool _flushed = false;
    std::string _url;                         // the one input the demuxer may open itself (a file's)
    std::mutex _readerMutex;                  // held where _reader is replaced, and by wake()
    std::unique_ptr<HttpRangeReader> _reader; // a network source's bytes
    AVIOContext* _io = nullptr;               // reads from _reader
    std::function<bool()> _interrupted;
    double _networkTimeout = kDefaultNetworkTimeout;
    int _networkWaitSlice = kDefaultNetworkWaitSliceMilliseconds;
    std::string _error;
};

} // namespace engine
