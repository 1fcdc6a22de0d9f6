#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace engine
{

// Reads one http(s) resource as a seekable stream of bytes, through libcurl, for the video decoder. A read
// goes on with the transfer under way; a read elsewhere starts a new request for a byte range (a server that
// answers ranges with the whole body is read from the start and skipped). Every request of a resource named
// by https stays on https: a redirect to anything else is refused before a byte is sent to it. The peer is
// verified (certificate and name) against the authorities of `caFile`, else the system's.
//
// A read fails once fewer than `minProgressBytes` arrived over the last `stallSeconds` spent waiting for the
// server (reads, opens and the seeks' new requests together): a server that sends a byte now and then fails
// as one that sends nothing does. Every wait ends once `interrupted` answers true: at once when wake()
// follows, else within the wait slice. One thread at a time, but for wake().
class HttpRangeReader
{
public:
    // How long one wait for the network may last before the interrupt is asked again, unless set otherwise.
    static constexpr int kWaitSliceMilliseconds = 50;

    struct Options
    {
        std::string caFile;
        double stallSeconds = 10.0;
        size_t minProgressBytes = 1;
        std::function<bool()> interrupted;
        int waitSliceMilliseconds = kWaitSliceMilliseconds;
    };

    // The waiting window is measured in this many slices.
    static constexpr int kProgressSlices = 10;

    // libcurl's global set-up, once; before a reader is used on another thread than the main one.
    static void initLibrary();

    HttpRangeReader() = default;
    ~HttpRangeReader();
    HttpRangeReader(const HttpRangeReader&) = delete;
    HttpRangeReader& operator=(const HttpRangeReader&) = delete;

    // Sends the first request and waits for its answer; false, with the reason in error(), when it fails.
    bool open(const std::string& url, const Options& options);
    // Up to `size` bytes at the position: how many, 0 at the end, -1 on failure (see error()).
    long read(uint8_t* buffer, size_t size);
    // Moves the position; the next read asks from there.
    bool seek(int64_t position);
    int64_t position() const { return _position; }
    // The resource's length, or -1 when the server did not say.
    int64_t size() const { return _size; }
    // The server answers byte ranges.
    bool acceptsRanges() const { return _acceptsRanges; }
    const std::string& error() const { return _error; }
    // The last read failed (error() says why).
    bool lastReadFailed() const { return _lastReadFailed; }
    // The last failure was the interrupt's.
    bool wasInterrupted() const { return _interrupted; }
    // Ends the wait for the network under way, or else the next one, at once, so that the interrupt is asked
    // again. Any thread, at any time in the reader's life.
    void wake();

private:
    long readSome(uint8_t* buffer, size_t size);
    bool startTransfer(int64_t from);
    void endTransfer();
    // Waits for bytes or the end of the transfer; false when the wait failed (too little progress,
    // interrupt).
    bool pump();
    // Counts `bytes` that arrived over `seconds` of waiting; false when the last window of waiting brought
    // too few.
    bool noteProgress(size_t bytes, double seconds);
    bool fail(const std::string& what);
    void finishTransfer(int result);
    static size_t onBody(char* data, size_t size, size_t count, void* self);
    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    size_t takeBody(const char* data, size_t size);
    void takeHeader(const char* data, size_t size);
    // What the answer says of the resource: its length and whether it serves ranges.
    bool learnAnswer();
    size_t buffered() const { return _buffer.size() - _bufferStart; }

    std::string _url;
    Options _options;
    bool _httpsOnly = false;
    std::mutex _multiMutex; // held where _multi is made or cleaned up, and by wake()
    void* _multi = nullptr; // CURLM
    void* _easy = nullptr;  // CURL
    bool _transferring = false;
    bool _transferDone = false;
    int _transferResult = 0;
    bool _paused = false;
    bool _sawBody = false;
    int64_t _transferFrom = 0;
    int64_t _skip = 0;           // bytes of a whole-body answer before the range asked for
    int64_t _bufferPosition = 0; // offset in the resource of _buffer[_bufferStart]
    std::vector<uint8_t> _buffer;
    size_t _bufferStart = 0;
    int64_t _position = 0;
    int64_t _size = -1;
    bool _acceptsRanges = false;
    bool _headerAcceptsRanges = false;
    int64_t _headerRangeStart = -1;
    int64_t _headerTotal = -1;
    char _errorBuffer[256] = {};
    std::string _error;
    bool _interrupted = false;
    bool _lastReadFailed = false;
    bool _bodyError = false;
    size_t _received = 0; // header and body bytes of the transfer, for the progress rule
    // Bytes that arrived in each slice of the waiting window; the current slice and its seconds so far.
    size_t _progress[kProgressSlices] = {};
    int _progressSlice = 0;
    int _progressSlicesWaited = 0; // up to kProgressSlices: the window is full
    double _progressSliceSeconds = 0.0;
};

} // namespace engine
