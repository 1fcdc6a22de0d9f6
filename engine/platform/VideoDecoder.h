#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace engine
{

// Decodes the video stream of one local file or http(s) URL into RGBA frames with Debian's libavformat,
// libavcodec and libswscale. Only the source named is read: a file is opened through the file protocol alone
// (a name such as "concat:..." or "http:..." stays a file name) and a URL through http, https and their
// transport alone, so a playlist inside the media cannot make the decoder open anything else. An https
// peer is verified (certificate and host name) and a stream that began on https never goes on over plain
// http, whatever a redirect says.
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

    VideoDecoder() = default;
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // A local path, or an http/https URL when `network`. False, with the reason in error(), when the source
    // cannot be opened or has no decodable video stream. `caFile`: a PEM file of the certificate
    // authorities an https peer is checked against; empty for the system's.
    bool open(const std::string& source, bool network, const std::string& caFile = std::string());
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
    // False once a stream that began on https has been sent to a plain http address.
    bool stillSecure();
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
    std::string _url; // the one input the demuxer may open
    bool _secure = false;
    std::string _error;
};

} // namespace engine
