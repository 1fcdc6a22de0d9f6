/*
 * Reads an HTTP or HTTPS resource as a seekable stream of bytes, on the thread that asks. open
 * starts a transfer at offset 0 and pumps libcurl until the body begins or the transfer ends; seek
 * only records a position; read serves what is buffered and starts a new range request when the
 * position lies outside it. The libcurl callbacks run inside those calls and fill the header
 * fields and the buffer. `_bufferPosition` is the resource offset of the byte at `_bufferStart`,
 * so the two have to move together. wake takes a mutex because it may come from another thread.
 */
#include "engine/platform/linux/HttpRangeReader.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace engine
{

namespace
{

// A long because curl_easy_setopt is variadic and reads this option as one; an int would be passed
// wrongly.
constexpr long kMaxRedirects = 5;
// Bytes held ahead of the reader before the transfer pauses.
constexpr size_t kMaxBuffered = size_t(1) << 20;
// Consumed bytes at the front of the buffer that are dropped once they pass this.
constexpr size_t kCompactAfter = size_t(64) << 10;

bool startsWithNoCase(const char* text, size_t size, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    if (size < length)
    {
        return false;
    }
    for (size_t i = 0; i < length; ++i)
    {
        // Only the text is lowered, so the prefix has to be given in lower case.
        if (std::tolower(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(prefix[i]))
        {
            return false;
        }
    }
    return true;
}

// The value of a header line "Name: value\r\n" when its name is `name`, else empty.
std::string headerValue(const char* data, size_t size, const char* name)
{
    const size_t length = std::strlen(name);
    // The size test comes first so that data[length] can be read, and the colon rules out longer
    // names. "Content-Range: bytes 0-99/5000\r\n" gives "bytes 0-99/5000" once blanks and the line
    // end are trimmed.
    if (size <= length || data[length] != ':' || !startsWithNoCase(data, size, name))
    {
        return std::string();
    }
    size_t begin = length + 1;
    size_t end = size;
    while (begin < end && (data[begin] == ' ' || data[begin] == '\t'))
    {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(data[end - 1])))
    {
        --end;
    }
    return std::string(data + begin, end - begin);
}

// A decimal count, or -1 when the text is not one.
int64_t parseCount(const std::string& text)
{
    // Eighteen digits always fit in an int64_t, whose largest value has nineteen, so the
    // conversion cannot overflow. A "*" gives -1.
    if (text.empty() || text.size() > 18 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    {
        return -1;
    }
    return std::strtoll(text.c_str(), nullptr, 10);
}

} // namespace

void HttpRangeReader::initLibrary()
{
    static std::once_flag once;
    std::call_once(once, []() { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpRangeReader::~HttpRangeReader()
{
    // The easy handle leaves the multi handle before either is cleaned up, as libcurl requires.
    // The multi handle then goes under the lock, so a concurrent wake sees either a live handle or
    // null.
    endTransfer();
    if (_easy != nullptr)
    {
        curl_easy_cleanup(static_cast<CURL*>(_easy));
    }
    std::lock_guard<std::mutex> lock(_multiMutex);
    if (_multi != nullptr)
    {
        curl_multi_cleanup(static_cast<CURLM*>(_multi));
        _multi = nullptr;
    }
}

void HttpRangeReader::wake()
{
    // A wake before the multi handle exists finds nothing to wake, but the interrupt it follows is asked
    // before the first wait; one between that question and the wait stays pending in the handle.
    std::lock_guard<std::mutex> lock(_multiMutex);
    if (_multi != nullptr)
    {
        curl_multi_wakeup(static_cast<CURLM*>(_multi));
    }
}

bool HttpRangeReader::fail(const std::string& what)
{
    _error = what;
    return false;
}

bool HttpRangeReader::open(const std::string& url, const Options& options)
{
    _url = url;
    _options = options;
    _httpsOnly = startsWithNoCase(url.data(), url.size(), "https://");
    _error.clear();
    initLibrary();
    {
        std::lock_guard<std::mutex> lock(_multiMutex);
        _multi = curl_multi_init();
    }
    _easy = curl_easy_init();
    if (_multi == nullptr || _easy == nullptr)
    {
        return fail("out of memory");
    }
    if (!startTransfer(0))
    {
        return false;
    }
    while (!_sawBody && !_transferDone)
    {
        if (!pump())
        {
            return false;
        }
    }
    // A transfer that breaks after its body began still counts as opened: read hands out what
    // arrived and then reports the failure. An error with no body, such as a 404, fails here.
    return !_bodyError && (_sawBody || _transferResult == CURLE_OK);
}

bool HttpRangeReader::startTransfer(int64_t from)
{
    // The handle has to leave the multi handle before it is reset and used again. This also drops
    // the buffered bytes, which belong to the old range.
    endTransfer();
    CURL* easy = static_cast<CURL*>(_easy);
    curl_easy_reset(easy);
    _errorBuffer[0] = '\0';
    // Everything that can lead elsewhere is held to the source's own scheme rule: an https source never
    // reaches anything but https, whatever a redirect names.
    const char* protocols = _httpsOnly ? "https" : "http,https";
    // At least 1, because libcurl takes 0 as a request for its own default timeout.
    const long stallMilliseconds = static_cast<long>(std::max(1.0, _options.stallSeconds * 1000.0));
    const std::string range = std::to_string(from) + "-";
    // The reset cleared every option, so all are set again for each transfer. libcurl copies the
    // strings, so `range` may be local, but it writes into `_errorBuffer` later. With FAILONERROR
    // a status of 400 or more ends the transfer as an error and its page never reaches onBody.
    bool ok = curl_easy_setopt(easy, CURLOPT_URL, _url.c_str()) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, _errorBuffer) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, protocols) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, protocols) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, stallMilliseconds) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str()) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpRangeReader::onBody) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_WRITEDATA, this) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpRangeReader::onHeader) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_HEADERDATA, this) == CURLE_OK;
    if (ok && !_options.caFile.empty())
    {
        ok = curl_easy_setopt(easy, CURLOPT_CAINFO, _options.caFile.c_str()) == CURLE_OK;
    }
    if (!ok)
    {
        return fail("cannot set up the request");
    }
    // The state is cleared before the handle is added, as callbacks for the new transfer write to
    // these fields. `_transferring` turns true only after the add succeeds, so endTransfer never
    // removes a handle that was not added.
    _transferFrom = from;
    _bufferPosition = from;
    _skip = 0;
    _sawBody = false;
    _bodyError = false;
    _transferDone = false;
    _transferResult = CURLE_OK;
    _headerAcceptsRanges = false;
    _headerRangeStart = -1;
    _headerTotal = -1;
    _received = 0;
    if (curl_multi_add_handle(static_cast<CURLM*>(_multi), easy) != CURLM_OK)
    {
        return fail("cannot start the request");
    }
    _transferring = true;
    return true;
}

void HttpRangeReader::endTransfer()
{
    if (_transferring)
    {
        curl_multi_remove_handle(static_cast<CURLM*>(_multi), static_cast<CURL*>(_easy));
        _transferring = false;
    }
    _paused = false;
    _buffer.clear();
    _bufferStart = 0;
}

bool HttpRangeReader::pump()
{
    // Asked once per pump, so an interrupt waits for one poll slice at most, or less when wake
    // ends the poll early.
    if (_options.interrupted && _options.interrupted())
    {
        _interrupted = true;
        return fail("interrupted");
    }
    CURLM* multi = static_cast<CURLM*>(_multi);
    const auto start = std::chrono::steady_clock::now();
    const size_t before = _received;
    int running = 0;
    curl_multi_perform(multi, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued))
    {
        if (message->msg == CURLMSG_DONE && message->easy_handle == _easy)
        {
            finishTransfer(message->data.result);
        }
    }
    // Data in hand or a finished transfer needs no wait. The bytes are counted with no time
    // against them, and the caller looks at the result.
    if (_transferDone || buffered() > 0)
    {
        noteProgress(_received - before, 0.0);
        return true;
    }
    // Returns early on socket activity or a wake. The slice is at least 1 ms so that the loop
    // cannot spin on a zero timeout.
    curl_multi_poll(multi, nullptr, 0, std::max(1, _options.waitSliceMilliseconds), nullptr);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!noteProgress(_received - before, waited))
    {
        char why[96];
        std::snprintf(why, sizeof(why), "the server sent fewer than %zu bytes in %g s",
                      _options.minProgressBytes, _options.stallSeconds);
        return fail(why);
    }
    return true;
}

bool HttpRangeReader::noteProgress(size_t bytes, double seconds)
{
    // Time passes only while a read waits: a reader nobody asks (a paused movie) is not a slow server.
    const double slice = std::max(_options.stallSeconds, 0.001) / kProgressSlices;
    // The stall period is cut into kProgressSlices slices kept in a ring, which makes a moving
    // window. Entering a slice clears its old count, and a long wait may pass through several. No
    // verdict falls until that many slices have gone by, so a slow start gets the whole period.
    _progressSliceSeconds += seconds;
    while (_progressSliceSeconds >= slice)
    {
        _progressSliceSeconds -= slice;
        _progressSlice = (_progressSlice + 1) % kProgressSlices;
        _progress[_progressSlice] = 0;
        _progressSlicesWaited = std::min(_progressSlicesWaited + 1, kProgressSlices);
    }
    _progress[_progressSlice] += bytes;
    if (_progressSlicesWaited < kProgressSlices)
    {
        return true;
    }
    size_t total = 0;
    for (const size_t each : _progress)
    {
        total += each;
    }
    return total >= _options.minProgressBytes;
}

void HttpRangeReader::finishTransfer(int result)
{
    _transferDone = true;
    _transferResult = result;
    // takeBody ended this transfer itself, and learnAnswer has already set the reason; libcurl's
    // general write error would hide it.
    if (_bodyError)
    {
        return;
    }
    if (result == CURLE_OK)
    {
        // An empty body never calls onBody, so the answer is examined here instead.
        if (!_sawBody)
        {
            _sawBody = true;
            _bodyError = !learnAnswer();
        }
        return;
    }
    const std::string detail =
        _errorBuffer[0] != '\0' ? _errorBuffer : curl_easy_strerror(static_cast<CURLcode>(result));
    // The protocol rule refuses a redirect with the same code as an answer libcurl cannot read at all (an
    // HTTP/0.9 one, say): only the former comes after a redirect's status.
    long status = 0;
    curl_easy_getinfo(static_cast<CURL*>(_easy), CURLINFO_RESPONSE_CODE, &status);
    if (_httpsOnly && result == CURLE_UNSUPPORTED_PROTOCOL && status >= 300 && status < 400)
    {
        _error = "refused a redirect away from https (" + detail + ")";
    }
    else
    {
        _error = detail;
    }
}

bool HttpRangeReader::learnAnswer()
{
    CURL* easy = static_cast<CURL*>(_easy);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (status == 206)
    {
        // Bytes from another offset would be handed out as if they were the ones asked for. A
        // missing or unreadable Content-Range leaves -1 and is refused too.
        if (_headerRangeStart != _transferFrom)
        {
            return fail("the server answered another range");
        }
        _acceptsRanges = true;
        if (_headerTotal >= 0)
        {
            _size = _headerTotal;
        }
        return true;
    }
    if (status != 200)
    {
        return fail("unexpected answer " + std::to_string(status));
    }
    // The whole body, whatever was asked: the bytes before the range are passed over.
    _skip = _transferFrom;
    // With a 200 the content length is the size of the whole resource; it stays -1 when the server
    // does not tell, and `_size` is then left as it was.
    curl_off_t length = -1;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
    {
        _size = static_cast<int64_t>(length);
    }
    _acceptsRanges = _headerAcceptsRanges;
    return true;
}

size_t HttpRangeReader::onBody(char* data, size_t size, size_t count, void* self)
{
    return static_cast<HttpRangeReader*>(self)->takeBody(data, size * count);
}

size_t HttpRangeReader::onHeader(char* data, size_t size, size_t count, void* self)
{
    static_cast<HttpRangeReader*>(self)->takeHeader(data, size * count);
    return size * count;
}

size_t HttpRangeReader::takeBody(const char* data, size_t size)
{
    // The headers are complete by the first body bytes, so the answer is judged before a byte is
    // stored.
    if (!_sawBody)
    {
        _sawBody = true;
        if (!learnAnswer())
        {
            _bodyError = true;
            return 0; // ends the transfer
        }
    }
    // libcurl keeps a refused chunk and delivers it again after the resume, so nothing may be
    // counted or stored before this test. The buffer can pass the limit by part of one chunk, as
    // the test precedes the insert.
    if (buffered() >= kMaxBuffered)
    {
        _paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    _received += size;
    size_t used = 0;
    if (_skip > 0)
    {
        // If a request from 5000 is answered with the whole body, a first chunk of 4000 bytes is
        // dropped and leaves 1000 to skip; a next one of 4000 keeps its last 3000.
        used = static_cast<size_t>(std::min<int64_t>(_skip, static_cast<int64_t>(size)));
        _skip -= static_cast<int64_t>(used);
    }
    _buffer.insert(_buffer.end(), data + used, data + size);
    return size;
}

void HttpRangeReader::takeHeader(const char* data, size_t size)
{
    _received += size;
    // Each answer (a redirect's too) starts with its status line: only the last one's headers count.
    if (startsWithNoCase(data, size, "http/"))
    {
        _headerAcceptsRanges = false;
        _headerRangeStart = -1;
        _headerTotal = -1;
        return;
    }
    const std::string ranges = headerValue(data, size, "accept-ranges");
    if (!ranges.empty())
    {
        _headerAcceptsRanges = ranges == "bytes";
        return;
    }
    // "bytes first-last/total", total possibly "*".
    const std::string range = headerValue(data, size, "content-range");
    if (range.compare(0, 6, "bytes ") == 0)
    {
        const size_t dash = range.find('-', 6);
        const size_t slash = range.find('/', 6);
        if (dash != std::string::npos && slash != std::string::npos && dash < slash)
        {
            _headerRangeStart = parseCount(range.substr(6, dash - 6));
            _headerTotal = parseCount(range.substr(slash + 1));
        }
    }
}

bool HttpRangeReader::seek(int64_t position)
{
    if (position < 0)
    {
        return false;
    }
    // No request is made here, so several seeks in a row cost nothing; the next read compares the
    // position with the buffer.
    _position = position;
    return true;
}

long HttpRangeReader::read(uint8_t* buffer, size_t size)
{
    // Wrapped so that every way out of readSome updates the flag; 0 means the end and is no
    // failure.
    const long n = readSome(buffer, size);
    _lastReadFailed = n < 0;
    return n;
}

long HttpRangeReader::readSome(uint8_t* buffer, size_t size)
{
    if (size == 0 || (_size >= 0 && _position >= _size))
    {
        return 0;
    }
    const int64_t ahead = static_cast<int64_t>(buffered());
    // With 500 bytes buffered from offset 1000, positions 1000 to 1500 continue this transfer,
    // 1500 being the next byte to arrive; 999 or 1501 starts a new one.
    if (!_transferring || _position < _bufferPosition || _position > _bufferPosition + ahead)
    {
        if (!startTransfer(_position))
        {
            return -1;
        }
    }
    else
    {
        // A short step forward within what has arrived.
        const size_t skipped = static_cast<size_t>(_position - _bufferPosition);
        _bufferStart += skipped;
        _bufferPosition += static_cast<int64_t>(skipped);
    }
    while (buffered() == 0)
    {
        if (_bodyError || (_transferDone && _transferResult != CURLE_OK))
        {
            return -1;
        }
        if (_transferDone)
        {
            return 0;
        }
        if (_paused)
        {
            // A step forward can empty the buffer while the transfer is paused, and pumping would
            // then wait for nothing. The flag is cleared first because curl_easy_pause may call
            // onBody at once, which can set it again.
            _paused = false;
            curl_easy_pause(static_cast<CURL*>(_easy), CURLPAUSE_CONT);
            continue;
        }
        if (!pump())
        {
            return -1;
        }
    }
    const size_t n = std::min(size, buffered());
    std::memcpy(buffer, _buffer.data() + _bufferStart, n);
    _bufferStart += n;
    _bufferPosition += static_cast<int64_t>(n);
    _position += static_cast<int64_t>(n);
    if (_bufferStart == _buffer.size())
    {
        _buffer.clear();
        _bufferStart = 0;
    }
    else if (_bufferStart > kCompactAfter && _bufferStart > _buffer.size() / 2)
    {
        // Waiting until more than half is consumed means that each erase moves fewer bytes than it
        // drops: 200 KB read out of 300 KB moves 100 KB.
        _buffer.erase(_buffer.begin(), _buffer.begin() + static_cast<std::ptrdiff_t>(_bufferStart));
        _bufferStart = 0;
    }
    if (_paused && buffered() < kMaxBuffered / 2)
    {
        // Pausing at 1 MiB and resuming below 512 KiB keeps small reads from toggling the transfer
        // each time.
        _paused = false;
        curl_easy_pause(static_cast<CURL*>(_easy), CURLPAUSE_CONT);
    }
    return static_cast<long>(n);
}

} // namespace engine
