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
#include <chrono>
#include <cstdio>
#include <new>
#include <system_error>
#include <thread>

namespace engine
{

namespace
{

// Drawn over everything the scene queued.
constexpr float kOverlayGlobalZ = 1.0e9f;

double s_openTimeout = MoviePlayer::kDefaultOpenTimeout;

} // namespace

struct MoviePlayer::Opening
{
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
    // Written by the opening thread before it sets `finished`; read by the main thread after.
    std::unique_ptr<VideoDecoder> decoder;
    bool opened = false;
    std::string error;
};

void MoviePlayer::setOpenTimeout(double seconds)
{
    s_openTimeout = seconds;
}

double MoviePlayer::getOpenTimeout()
{
    return s_openTimeout;
}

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
        // A stream trusts the certificate authorities the HTTP client trusts.
        network::HttpClient* client = network::HttpClient::getInstance();
        player->_caFile = client != nullptr ? client->getSSLVerification() : std::string();
        std::string why;
        if (VideoDecoder::isNetworkSource(source, &why))
        {
            player->startOpening();
        }
        else
        {
            log("MoviePlayer: cannot play \"%s\": %s", source.c_str(), why.c_str());
            player->fail(why);
        }
    }
    else
    {
        auto decoder = std::make_unique<VideoDecoder>();
        if (decoder->open(source, false))
        {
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
    cancelOpening();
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
    _failed = true;
    _error = why;
    _decoder.reset();
    post(Notice::FINISHED, FinishReason::PLAYBACK_ERROR);
}

// ---- opening a stream ----

void MoviePlayer::startOpening()
{
    auto opening = std::make_shared<Opening>();
    const double timeout = s_openTimeout;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(timeout));
    const std::string source = _source;
    const std::string caFile = _caFile;
    try
    {
        // Detached: a player dropped meanwhile cancels the open and leaves the thread to end on its own.
        std::thread(
            [opening, source, caFile, deadline, timeout]()
            {
                auto decoder = std::make_unique<VideoDecoder>();
                const std::atomic<bool>* cancelled = &opening->cancelled;
                decoder->setInterrupt([cancelled, deadline]()
                                      { return *cancelled || std::chrono::steady_clock::now() >= deadline; });
                opening->opened = decoder->open(source, true, caFile);
                if (!opening->opened)
                {
                    char late[64];
                    std::snprintf(late, sizeof(late), "not open within %g s", timeout);
                    opening->error =
                        !*cancelled && std::chrono::steady_clock::now() >= deadline ? late : decoder->error();
                }
                // The decoder goes with the open when nobody waits for it any more.
                if (*cancelled)
                {
                    decoder.reset();
                }
                opening->decoder = std::move(decoder);
                opening->finished.store(true, std::memory_order_release);
            })
            .detach();
    }
    catch (const std::system_error& error)
    {
        log("MoviePlayer: cannot play \"%s\": no thread to open it (%s)", _source.c_str(), error.what());
        fail("no thread to open the stream");
        return;
    }
    _opening = std::move(opening);
}

void MoviePlayer::cancelOpening()
{
    if (_opening == nullptr)
    {
        return;
    }
    _opening->cancelled = true;
    _opening.reset();
}

void MoviePlayer::finishOpening()
{
    if (_opening == nullptr || !_opening->finished.load(std::memory_order_acquire))
    {
        return;
    }
    const std::shared_ptr<Opening> opening = std::move(_opening);
    if (!opening->opened)
    {
        log("MoviePlayer: cannot play \"%s\": %s", _source.c_str(), opening->error.c_str());
        fail(opening->error);
        return;
    }
    _decoder = std::move(opening->decoder);
    // Reads from now on run on the main thread; the open's deadline is over.
    _decoder->setInterrupt(nullptr);
    if (_seekWhenOpen >= 0.0)
    {
        const double target = _seekWhenOpen;
        _seekWhenOpen = -1.0;
        setCurrentPlaybackTime(target);
    }
    if (_playWhenOpen)
    {
        _playWhenOpen = false;
        play();
    }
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
    if (_decoder == nullptr)
    {
        // Plays once the stream is open (opened again after a stop gave it up).
        _playWhenOpen = true;
        if (_opening == nullptr)
        {
            startOpening();
        }
        return;
    }
    if (_state == PlaybackState::STOPPED)
    {
        rewind();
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
    // A stream still opening is given up: nothing waits on a server any more.
    cancelOpening();
    _playWhenOpen = false;
    _seekWhenOpen = -1.0;
    if (_state == PlaybackState::STOPPED)
    {
        return;
    }
    setState(PlaybackState::STOPPED);
    post(Notice::FINISHED, FinishReason::USER_EXITED);
}

void MoviePlayer::rewind()
{
    if (_framesShown > 0 || _endOfStream || _haveNext)
    {
        _decoder->seek(0.0);
    }
    _clock = 0.0;
    _endOfStream = false;
    _finishPosted = false;
    _haveNext = false;
}

void MoviePlayer::setCurrentPlaybackTime(double seconds)
{
    if (_failed)
    {
        return;
    }
    const double target = std::max(0.0, seconds);
    if (_decoder == nullptr)
    {
        _seekWhenOpen = target;
        return;
    }
    if (!_decoder->seek(target))
    {
        return;
    }
    _clock = target;
    _endOfStream = false;
    _finishPosted = false;
    _haveNext = false;
    // Frames before the target are decoded and passed over on the next step.
    _shownSeconds = target;
}

// ---- frames ----

void MoviePlayer::update(float dt)
{
    finishOpening();
    deliverNotices();
    if (_state == PlaybackState::PLAYING && !_failed && !_finishPosted)
    {
        advance(dt);
    }
}

void MoviePlayer::advance(float dt)
{
    _clock += static_cast<double>(dt);
    bool due = false;
    while (true)
    {
        if (!_haveNext && !_endOfStream)
        {
            switch (_decoder->nextFrame(_next, _nextSeconds))
            {
            case VideoDecoder::Result::FRAME:
                _haveNext = true;
                break;
            case VideoDecoder::Result::END:
                _endOfStream = true;
                break;
            case VideoDecoder::Result::ERROR:
                log("MoviePlayer: \"%s\" stopped playing: %s", _source.c_str(), _decoder->error().c_str());
                fail(_decoder->error());
                return;
            }
        }
        if (_haveNext && _nextSeconds <= _clock)
        {
            // Only the last frame due is uploaded; the ones it passes over are dropped.
            due = true;
            _haveNext = false;
            _current.swap(_next);
            _shownSeconds = _nextSeconds;
            if (_endOfStream)
            {
                break;
            }
            continue;
        }
        break;
    }
    if (due)
    {
        showFrame();
    }
    if (_endOfStream && !_haveNext && _clock >= _shownSeconds + _decoder->frameDuration() - 1e-9)
    {
        _finishPosted = true;
        post(Notice::FINISHED, FinishReason::PLAYBACK_ENDED);
    }
}

void MoviePlayer::showFrame()
{
    const int width = _decoder->width();
    const int height = _decoder->height();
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
