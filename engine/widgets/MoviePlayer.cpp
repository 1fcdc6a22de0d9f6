#include "engine/widgets/MoviePlayer.h"

#include "engine/core/EventListenerCustom.h"
#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/math/Mat4.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>
#include <thread>

namespace engine
{

namespace
{

// Drawn over everything the scene queued.
constexpr float kOverlayGlobalZ = 1.0e9f;
// The longest a frame waits for a file's next picture; a file that takes longer plays on at the next frame.
constexpr auto kFileFrameWait = std::chrono::seconds(5);

double s_openTimeout = MoviePlayer::kDefaultOpenTimeout;
double s_networkTimeout = VideoDecoder::kDefaultNetworkTimeout;
int s_networkWaitSlice = VideoDecoder::kDefaultNetworkWaitSliceMilliseconds;

// The players whose thread may run. At exit their threads are interrupted and joined before the libraries
// they use clean up: the hook is registered after libcurl and OpenSSL have set up (and registered their own
// clean-up), so it runs before them. Never destroyed, since a player may outlive every static.
struct LivePlayers
{
    std::mutex mutex;
    std::vector<MoviePlayer*> players;
    bool hooked = false;
    bool exiting = false;
};

LivePlayers& livePlayers()
{
    static auto* live = new LivePlayers();
    return *live;
}

} // namespace

struct MoviePlayer::Worker
{
    struct Frame
    {
        std::vector<uint8_t> rgba;
        double seconds = 0.0;
    };

    // What a thread is started with.
    struct Start
    {
        VideoDecoder* decoder = nullptr;
        bool open = false; // a stream to open first
        std::string source;
        std::string caFile;
        double openTimeout = 0.0;
        double networkTimeout = 0.0;
        int networkWaitSlice = 0;
    };

    void run(const Start& start);
    // Opens the stream; false (the failure reported) when it cannot be.
    bool open(const Start& start);
    // Under the lock: the thread's part ends with this failure.
    void reportFailure(const std::string& why);

    std::thread thread;
    // Asked by every wait of the decoder; set under the lock so that a waiting thread always sees it.
    std::atomic<bool> interrupted{false};

    std::mutex mutex;
    std::condition_variable wake;     // the thread: room in the queue, a seek or the interrupt
    std::condition_variable produced; // the main thread, on a file: a frame, the end or a failure

    // Under the mutex from here on. The main thread clears the queue when it seeks; the thread drops a frame
    // decoded under an older generation.
    uint32_t generation = 0;
    bool seekPending = false;
    double seekTarget = 0.0;
    Frame queue[kQueuedFrames];
    int head = 0;
    int count = 0;
    bool ended = false; // no frame after those queued
    bool openDone = false;
    bool failed = false;
    std::string error;
    int width = 0;
    int height = 0;
    double frameDuration = 0.0;
};

bool MoviePlayer::Worker::open(const Start& start)
{
    VideoDecoder* decoder = start.decoder;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(start.openTimeout));
    decoder->setNetworkTimeout(start.networkTimeout);
    decoder->setNetworkWaitSlice(start.networkWaitSlice);
    decoder->setInterrupt([this, deadline]()
                          { return interrupted || std::chrono::steady_clock::now() >= deadline; });
    const bool opened = decoder->open(start.source, true, start.caFile);
    std::string why;
    if (!opened)
    {
        char late[64];
        std::snprintf(late, sizeof(late), "not open within %g s", start.openTimeout);
        why = !interrupted && std::chrono::steady_clock::now() >= deadline ? late : decoder->error();
    }
    // The open's deadline is over; reads answer to the progress rule and the interrupt alone.
    decoder->setInterrupt([this]() { return interrupted.load(); });
    std::lock_guard<std::mutex> lock(mutex);
    if (!opened)
    {
        if (!interrupted)
        {
            reportFailure(why);
        }
        return false;
    }
    openDone = true;
    width = decoder->width();
    height = decoder->height();
    frameDuration = decoder->frameDuration();
    return true;
}

void MoviePlayer::Worker::reportFailure(const std::string& why)
{
    failed = true;
    error = why;
    produced.notify_all();
}

void MoviePlayer::Worker::run(const Start& start)
{
    if (start.open && !open(start))
    {
        return;
    }
    VideoDecoder* decoder = start.decoder;
    const double frameDuration = decoder->frameDuration();
    // The thread's own buffer, traded with a queue slot's for each frame: no frame allocates once each
    // buffer has its size.
    std::vector<uint8_t> spare;
    double passOverBefore = -1.0;
    uint32_t decoding = 0;
    while (true)
    {
        bool seek = false;
        double target = 0.0;
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock,
                      [this]() { return interrupted || seekPending || (!ended && count < kQueuedFrames); });
            if (interrupted)
            {
                return;
            }
            if (seekPending)
            {
                seekPending = false;
                seek = true;
                target = seekTarget;
            }
            decoding = generation;
        }
        if (seek)
        {
            // A source that cannot seek plays on from where it is; the frames before the target pass.
            decoder->seek(target);
            passOverBefore = target;
            continue;
        }
        double seconds = 0.0;
        const VideoDecoder::Result result = decoder->nextFrame(spare, seconds);
        if (result == VideoDecoder::Result::ERROR)
        {
            // The source is closed here, not in a frame of the main thread.
            const std::string why = decoder->error();
            decoder->close();
            std::lock_guard<std::mutex> lock(mutex);
            if (!interrupted)
            {
                reportFailure(why);
            }
            return;
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (interrupted)
        {
            return;
        }
        if (generation != decoding || seekPending)
        {
            continue; // decoded before a seek
        }
        switch (result)
        {
        case VideoDecoder::Result::FRAME:
        {
            // A frame whose time is over at the target is never shown.
            if (seconds + frameDuration <= passOverBefore + 1e-9)
            {
                break;
            }
            Frame& slot = queue[(head + count) % kQueuedFrames];
            slot.rgba.swap(spare);
            slot.seconds = seconds;
            ++count;
            produced.notify_all();
            break;
        }
        case VideoDecoder::Result::END:
            ended = true;
            produced.notify_all();
            break;
        case VideoDecoder::Result::ERROR: // taken above
            break;
        }
    }
}

void MoviePlayer::setOpenTimeout(double seconds)
{
    s_openTimeout = seconds;
}

double MoviePlayer::getOpenTimeout()
{
    return s_openTimeout;
}

void MoviePlayer::setNetworkTimeout(double seconds)
{
    s_networkTimeout = seconds;
}

double MoviePlayer::getNetworkTimeout()
{
    return s_networkTimeout;
}

void MoviePlayer::setNetworkWaitSlice(int milliseconds)
{
    s_networkWaitSlice = milliseconds;
}

int MoviePlayer::getNetworkWaitSlice()
{
    return s_networkWaitSlice;
}

MoviePlayer::MoviePlayer() : _worker(std::make_unique<Worker>()) {}

MoviePlayer* MoviePlayer::create(const std::string& source, SourceType type)
{
    auto* player = new (std::nothrow) MoviePlayer();
    if (player == nullptr)
    {
        return nullptr;
    }
    player->_source = source;
    if (type == SourceType::STREAMING)
    {
        player->_network = true;
        // A stream trusts the certificate authorities the HTTP client trusts.
        network::HttpClient* client = network::HttpClient::getInstance();
        player->_caFile = client != nullptr ? client->getSSLVerification() : std::string();
        std::string why;
        if (VideoDecoder::isNetworkSource(source, &why))
        {
            player->startThread();
        }
        else
        {
            log("MoviePlayer: cannot play \"%s\": %s", source.c_str(), why.c_str());
            player->fail(why);
        }
    }
    else
    {
        // A local file opens at once; its frames are decoded on the thread from the first play.
        auto decoder = std::make_unique<VideoDecoder>();
        if (decoder->open(source, false))
        {
            player->_width = decoder->width();
            player->_height = decoder->height();
            player->_frameDuration = decoder->frameDuration();
            player->_opened = true;
            player->_decoder = std::move(decoder);
        }
        else
        {
            log("MoviePlayer: cannot play \"%s\": %s", source.c_str(), decoder->error().c_str());
            player->fail(decoder->error());
        }
    }
    player->autorelease();
    return player;
}

MoviePlayer::~MoviePlayer()
{
    stopThread();
    removeFromSuperview();
    if (_sprite != nullptr)
    {
        _sprite->release();
    }
    if (_texture != nullptr)
    {
        _texture->release();
    }
}

void MoviePlayer::fail(const std::string& why)
{
    // A thread that failed has closed its source and ends on its own: it is joined with the player, not
    // waited for in a frame.
    _failed = true;
    _error = why;
    _opening = false;
    post(Notice::FINISHED, FinishReason::PLAYBACK_ERROR);
}

// ---- the decoding thread ----

void MoviePlayer::startThread()
{
    if (_worker->thread.joinable())
    {
        return;
    }
    Worker::Start start;
    if (!_opened)
    {
        _decoder = std::make_unique<VideoDecoder>();
        start.open = true;
        start.source = _source;
        start.caFile = _caFile;
        start.openTimeout = s_openTimeout;
        start.networkTimeout = s_networkTimeout;
        start.networkWaitSlice = s_networkWaitSlice;
    }
    start.decoder = _decoder.get();
    {
        std::lock_guard<std::mutex> lock(_worker->mutex);
        _worker->interrupted = false;
        _worker->openDone = false;
        _worker->failed = false;
    }
    const char* refused = nullptr;
    {
        LivePlayers& live = livePlayers();
        std::lock_guard<std::mutex> lock(live.mutex);
        if (live.exiting)
        {
            refused = "the program is ending";
        }
        else
        {
            if (!live.hooked)
            {
                VideoDecoder::initNetwork();
                live.hooked = std::atexit(&MoviePlayer::stopAllThreads) == 0;
            }
            try
            {
                Worker* worker = _worker.get();
                _worker->thread = std::thread([worker, start]() { worker->run(start); });
                if (std::find(live.players.begin(), live.players.end(), this) == live.players.end())
                {
                    live.players.push_back(this);
                }
            }
            catch (const std::exception&)
            {
                refused = "no thread to decode it";
            }
        }
    }
    if (refused != nullptr)
    {
        log("MoviePlayer: cannot play \"%s\": %s", _source.c_str(), refused);
        fail(refused);
        return;
    }
    _opening = start.open;
}

void MoviePlayer::joinThreadLocked()
{
    if (!_worker->thread.joinable())
    {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(_worker->mutex);
        _worker->interrupted = true;
    }
    _worker->wake.notify_all();
    // A thread waiting on the network sees the interrupt now, not when its wait would have ended.
    if (_decoder != nullptr)
    {
        _decoder->wake();
    }
    _worker->thread.join();
}

void MoviePlayer::stopThread()
{
    LivePlayers& live = livePlayers();
    std::lock_guard<std::mutex> lock(live.mutex);
    joinThreadLocked();
    live.players.erase(std::remove(live.players.begin(), live.players.end(), this), live.players.end());
}

void MoviePlayer::stopAllThreads()
{
    LivePlayers& live = livePlayers();
    std::lock_guard<std::mutex> lock(live.mutex);
    live.exiting = true;
    for (MoviePlayer* player : live.players)
    {
        player->joinThreadLocked();
    }
    live.players.clear();
}

void MoviePlayer::takeUpThread()
{
    if (_failed || !_worker->thread.joinable())
    {
        return;
    }
    bool failed = false;
    bool opened = false;
    std::string why;
    {
        std::lock_guard<std::mutex> lock(_worker->mutex);
        failed = _worker->failed;
        if (failed)
        {
            why.swap(_worker->error);
        }
        else if (_opening && _worker->openDone)
        {
            opened = true;
            _width = _worker->width;
            _height = _worker->height;
            _frameDuration = _worker->frameDuration;
        }
    }
    if (failed)
    {
        if (_opening)
        {
            log("MoviePlayer: cannot play \"%s\": %s", _source.c_str(), why.c_str());
        }
        else
        {
            log("MoviePlayer: \"%s\" stopped playing: %s", _source.c_str(), why.c_str());
        }
        fail(why);
        return;
    }
    if (opened)
    {
        _opening = false;
        _opened = true;
        if (_playWhenOpen)
        {
            _playWhenOpen = false;
            play();
        }
    }
}

void MoviePlayer::requestSeek(double seconds)
{
    {
        std::lock_guard<std::mutex> lock(_worker->mutex);
        _worker->seekPending = true;
        _worker->seekTarget = seconds;
        ++_worker->generation;
        _worker->head = 0;
        _worker->count = 0;
        _worker->ended = false;
    }
    _worker->wake.notify_all();
}

// ---- notices ----

void MoviePlayer::post(Notice notice, FinishReason reason)
{
    _notices.emplace_back(notice, reason);
}

void MoviePlayer::setState(PlaybackState state)
{
    if (_state == state)
    {
        return;
    }
    _state = state;
    post(Notice::STATE_CHANGED);
}

void MoviePlayer::deliverNotices()
{
    if (_notices.empty())
    {
        return;
    }
    // An observer may post again or drop the last outside reference.
    retain();
    _delivering.swap(_notices);
    for (const auto& entry : _delivering)
    {
        if (entry.first == Notice::STATE_CHANGED)
        {
            if (onPlaybackStateDidChange)
            {
                onPlaybackStateDidChange();
            }
            continue;
        }
        if (onPlaybackDidFinish)
        {
            onPlaybackDidFinish(entry.second);
        }
        if (entry.second != FinishReason::USER_EXITED && _state != PlaybackState::STOPPED)
        {
            // The movie is over: it rests stopped, as a finished movie does, without another notice.
            _state = PlaybackState::STOPPED;
        }
    }
    _delivering.clear();
    release();
}

// ---- control ----

void MoviePlayer::play()
{
    if (_failed || _state == PlaybackState::PLAYING)
    {
        return;
    }
    if (!_opened)
    {
        // Plays once the stream is open (opened again after a stop gave it up).
        _playWhenOpen = true;
        if (!_opening)
        {
            startThread();
        }
        return;
    }
    if (_state == PlaybackState::STOPPED)
    {
        // A stopped movie plays from the start, unless a place was sought since.
        if (!_keepPlace)
        {
            rewind();
        }
        _keepPlace = false;
    }
    startThread();
    if (_failed)
    {
        return;
    }
    setState(PlaybackState::PLAYING);
}

void MoviePlayer::pause()
{
    _playWhenOpen = false;
    if (_state == PlaybackState::PLAYING)
    {
        setState(PlaybackState::PAUSED);
    }
}

void MoviePlayer::stop()
{
    // Nothing waits on a server any more: a stream is given up, opening or open.
    stopThread();
    _playWhenOpen = false;
    _keepPlace = false;
    {
        std::lock_guard<std::mutex> lock(_worker->mutex);
        _worker->seekPending = false;
        _worker->head = 0;
        _worker->count = 0;
        _worker->ended = false;
    }
    if (_network)
    {
        _decoder.reset();
        _opening = false;
        _opened = false;
        _fromStart = true; // opened again from the start
    }
    else
    {
        _fromStart = false; // the frames decoded ahead went with the queue
    }
    if (_state == PlaybackState::STOPPED)
    {
        return;
    }
    setState(PlaybackState::STOPPED);
    post(Notice::FINISHED, FinishReason::USER_EXITED);
}

void MoviePlayer::rewind()
{
    if (!_fromStart)
    {
        requestSeek(0.0);
    }
    _fromStart = true;
    _clock = 0.0;
    _shownSeconds = 0.0;
    _finishPosted = false;
}

void MoviePlayer::setCurrentPlaybackTime(double seconds)
{
    if (_failed)
    {
        return;
    }
    const double target = std::max(0.0, seconds);
    // Taken up by the thread once the stream is open.
    requestSeek(target);
    _fromStart = false;
    _keepPlace = _state == PlaybackState::STOPPED;
    _clock = target;
    _finishPosted = false;
    // Frames before the target are decoded and passed over.
    _shownSeconds = target;
}

// ---- frames ----

void MoviePlayer::update(float dt)
{
    takeUpThread();
    deliverNotices();
    if (_state == PlaybackState::PLAYING && !_failed && !_finishPosted && _opened)
    {
        advance(dt);
    }
}

void MoviePlayer::advance(float dt)
{
    Worker& worker = *_worker;
    bool due = false;
    bool ended = false;
    {
        std::unique_lock<std::mutex> lock(worker.mutex);
        const auto waiting = [&worker]() { return worker.count == 0 && !worker.ended && !worker.failed; };
        if (_network && waiting())
        {
            // The stream has run dry: its picture and its clock wait for the next frame.
            return;
        }
        _clock += static_cast<double>(dt);
        while (true)
        {
            if (!_network && waiting())
            {
                worker.produced.wait_for(lock, kFileFrameWait, [&waiting]() { return !waiting(); });
            }
            if (worker.count == 0)
            {
                break;
            }
            Worker::Frame& next = worker.queue[worker.head];
            if (next.seconds > _clock)
            {
                break;
            }
            // Only the last frame due is uploaded; the ones it passes over are dropped.
            _current.swap(next.rgba);
            _shownSeconds = next.seconds;
            worker.head = (worker.head + 1) % kQueuedFrames;
            --worker.count;
            _fromStart = false;
            due = true;
        }
        ended = worker.ended && worker.count == 0;
    }
    if (due)
    {
        worker.wake.notify_all();
        showFrame();
    }
    if (ended && _clock >= _shownSeconds + _frameDuration - 1e-9)
    {
        _finishPosted = true;
        post(Notice::FINISHED, FinishReason::PLAYBACK_ENDED);
    }
}

void MoviePlayer::showFrame()
{
    const int width = _width;
    const int height = _height;
    if (_texture == nullptr)
    {
        _texture = new (std::nothrow) Texture2D();
        if (_texture == nullptr ||
            !_texture->initWithData(_current.data(), static_cast<ssize_t>(_current.size()),
                                    Texture2D::PixelFormat::RGBA8888, width, height,
                                    Size(static_cast<float>(width), static_cast<float>(height))))
        {
            log("MoviePlayer: no texture for the frames of \"%s\"", _source.c_str());
            if (_texture != nullptr)
            {
                _texture->release();
                _texture = nullptr;
            }
            return;
        }
        _sprite = Sprite::createWithTexture(_texture);
        if (_sprite != nullptr)
        {
            _sprite->retain();
            _sprite->setGlobalZOrder(kOverlayGlobalZ);
        }
    }
    else
    {
        _texture->updateWithData(_current.data(), 0, 0, width, height);
    }
    ++_framesShown;
}

// ---- the view over the GL view ----

void MoviePlayer::addToGLView()
{
    if (_attached)
    {
        return;
    }
    Director* director = Director::getInstance();
    _attached = true;
    director->getScheduler()->scheduleUpdate(this, 0, false);
    _drawListener = director->getEventDispatcher()->addCustomEventListener(
        Director::EVENT_AFTER_VISIT, [this](EventCustom*) { drawOverGLView(); });
    if (_drawListener != nullptr)
    {
        _drawListener->retain();
    }
}

void MoviePlayer::removeFromSuperview()
{
    if (!_attached)
    {
        return;
    }
    _attached = false;
    Director* director = Director::getInstance();
    director->getScheduler()->unscheduleUpdate(this);
    if (_drawListener != nullptr)
    {
        director->getEventDispatcher()->removeEventListener(_drawListener);
        _drawListener->release();
        _drawListener = nullptr;
    }
}

void MoviePlayer::drawOverGLView()
{
    Director* director = Director::getInstance();
    GLView* glView = director->getOpenGLView();
    Renderer* renderer = director->getRenderer();
    if (_hidden || _sprite == nullptr || glView == nullptr || renderer == nullptr)
    {
        return;
    }
    // The frame in design points with the origin at the bottom left.
    Rect area;
    if (_fullscreen)
    {
        area = Rect(Vec2::ZERO, director->getWinSize());
    }
    else
    {
        const float scale = glView->getContentScaleFactor();
        const Rect& viewport = glView->getViewPortRect();
        const float scaleX = glView->getScaleX();
        const float scaleY = glView->getScaleY();
        if (scaleX <= 0.0f || scaleY <= 0.0f)
        {
            return;
        }
        const float left = (_frame.origin.x * scale - viewport.origin.x) / scaleX;
        const float top = (_frame.origin.y * scale - viewport.origin.y) / scaleY;
        const float width = _frame.size.width * scale / scaleX;
        const float height = _frame.size.height * scale / scaleY;
        area = Rect(left, director->getWinSize().height - top - height, width, height);
    }
    if (area.size.width <= 0.0f || area.size.height <= 0.0f)
    {
        return;
    }
    const Size video = _texture->getContentSize();
    float scaleX = area.size.width / video.width;
    float scaleY = area.size.height / video.height;
    switch (_scalingMode)
    {
    case ScalingMode::ASPECT_FIT:
        scaleX = scaleY = std::min(scaleX, scaleY);
        break;
    case ScalingMode::ASPECT_FILL:
        scaleX = scaleY = std::max(scaleX, scaleY);
        break;
    case ScalingMode::NONE:
        scaleX = scaleY = 1.0f;
        break;
    case ScalingMode::FILL:
        break;
    }
    _sprite->setScale(scaleX, scaleY);
    _sprite->setPosition(area.origin.x + area.size.width * 0.5f, area.origin.y + area.size.height * 0.5f);
    _sprite->visit(renderer, Mat4::IDENTITY, 0);
}

} // namespace engine
